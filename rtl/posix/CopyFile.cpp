// SPDX-License-Identifier: MIT
// Copies in three steps: written whole under no name (or a hidden, locked
// one), flushed with as few flushes as the file systems allow, and only
// then given the new name by a call that never replaces an entry.
#include "../FileNames.h"
#include "../TestSeams.h"
#include "CopyAttributes.h"
#include "ErrorText.h"
#include "FileCalls.h"
#include "SystemCalls.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <map>
#include <memory>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace rtl {

using posix::Failure;
using posix::IsUnsupported;
using posix::TFd;

namespace {

// Bytes copied between two checks for an interrupting signal.
constexpr off_t CopyChunk = off_t{1} << 20;
// What the copy helpers return for a stop by a signal; 0 means done, any
// other value is an errno.
constexpr int CopyInterrupted = -1;

// Whether a copy stops at offset Pos for an interrupting signal. The first
// chunk always completes, so a small file (a sidecar after its photo) is
// never left behind by a signal.
bool StopCopyAt(off_t Pos) { return Pos >= CopyChunk && InterruptSignal() != 0; }

void TellProgress(off_t Pos, off_t End) {
  if (CopyProgress != nullptr)
    CopyProgress(static_cast<uint64_t>(Pos), static_cast<uint64_t>(End));
}

// Copies [Pos, End) of In to the same offsets of Out through a buffer;
// Reached is where the copy's bytes end.
int CopyRangeBuffered(int In, int Out, off_t Pos, off_t End, off_t& Reached) {
  constexpr size_t BufSize = size_t{1} << 20;
  const auto Buf = std::make_unique<char[]>(BufSize);
  while (Pos < End) {
    if (StopCopyAt(Pos))
      return CopyInterrupted;
    const ssize_t N = ::pread(In, Buf.get(), static_cast<size_t>(std::min<off_t>(End - Pos, BufSize)), Pos);
    if (N == 0)
      return 0; // the source shrank meanwhile: the copy ends there
    if (N < 0 && errno == EINTR)
      continue;
    if (N < 0)
      return errno;
    for (ssize_t Done = 0; Done < N;) {
      const ssize_t W = ::pwrite(Out, Buf.get() + Done, static_cast<size_t>(N - Done), Pos + Done);
      if (W < 0 && errno != EINTR)
        return errno;
      Done += std::max<ssize_t>(W, 0);
    }
    Pos += N;
    Reached = Pos;
    TellProgress(Pos, End);
  }
  return 0;
}

// Copies [Pos, End) of In to the same offsets of Out, in the kernel where
// it can; Reached is where the copy's bytes end.
int CopyRange(int In, int Out, off_t Pos, off_t End, off_t& Reached) {
  while (Pos < End) {
    if (StopCopyAt(Pos))
      return CopyInterrupted;
    off_t InPos = Pos;
    off_t OutPos = Pos;
    const ssize_t N =
        seam::CopyFileRange(In, &InPos, Out, &OutPos, static_cast<size_t>(std::min(End - Pos, CopyChunk)), 0);
    if (N == 0)
      return 0;
    if (N > 0) {
      Pos += N;
      Reached = Pos;
      TellProgress(Pos, End);
      continue;
    }
    if (errno == EINTR)
      continue;
    if (!IsUnsupported(errno))
      return errno;
    return CopyRangeBuffered(In, Out, Pos, End, Reached);
  }
  return 0;
}

// Whether the file St describes may hold a hole: one whose blocks cover
// its size has none worth a search (a hole copied as zeros costs only
// space).
bool MayHoldHoles(const struct stat& St) { return St.st_blocks * 512 < St.st_size; }

// Copies the file St describes from In to Out, leaving the holes of In
// holes.
int CopyContents(int In, int Out, const struct stat& St) {
  const off_t Size = St.st_size;
  const bool Search = MayHoldHoles(St);
  off_t Reached = 0;
  for (off_t Pos = 0; Pos < Size;) {
    off_t Data = Search ? ::lseek(In, Pos, SEEK_DATA) : Pos;
    off_t Hole = Size;
    if (Data < 0 && errno == ENXIO)
      break; // nothing but a hole from here on
    if (Data < 0 && !IsUnsupported(errno))
      return errno;
    if (Data < 0) {
      Data = Pos; // no hole search here: all of it is data
    } else if (Search) {
      Hole = ::lseek(In, Data, SEEK_HOLE);
      Hole = Hole <= Data ? Size : std::min(Hole, Size);
    }
    if (Data >= Size)
      break;
    if (const int R = CopyRange(In, Out, Data, Hole, Reached))
      return R;
    Pos = Hole;
  }
  // A copy that ends in a hole, or short of a source that shrank, is given
  // the original's size.
  return Reached == Size ? 0 : posix::SetCopySize(Out, Size);
}

// 64 random bits in hexadecimal: nobody can guess a temporary name.
std::string RandomHex() {
  std::random_device Rd;
  const uint64_t V = (static_cast<uint64_t>(Rd()) << 32) ^ Rd();
  char Buf[17] = {};
  std::snprintf(Buf, sizeof Buf, "%016llx", static_cast<unsigned long long>(V));
  return Buf;
}

// A copy's file until it gets its name: unnamed where the file system
// allows, otherwise under a hidden random name in the target's folder,
// locked (flock) for as long as this run has it open, so that a later run
// can tell a copy an interrupted run left (RemoveStaleTempCopies).
// Whatever has not been given its name is removed on every path out.
class TTempFile {
public:
  TTempFile() = default;
  ~TTempFile() { Discard(); }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  // Creates the file in Dir ("" for the current directory); 0 or an errno.
  int Create(const std::string& Dir) {
    if (!seam::NoUnnamedTempFile) {
      Fd.Reset(::open(Dir.empty() ? "." : Dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
      if (Fd.GetFd() >= 0)
        return 0;
      // EISDIR: a kernel without O_TMPFILE; EOPNOTSUPP: a file system.
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return errno;
    }
    return CreateNamed(Dir);
  }
  int GetFd() const noexcept { return Fd.GetFd(); }

  // Gives the file NewName unless that name exists. The file is linked
  // through its descriptor, so whatever stands under the hidden name by now
  // is never what gets the new name.
  TFileOpResult Publish(const std::string& NewName) {
    TFileOpResult R = LinkByDescriptor(NewName);
    if (!HiddenName.empty() && R.Status == TFileOpStatus::Failed)
      R = PublishHidden(NewName); // no hard links here, or neither privilege nor /proc
    if (R.Status == TFileOpStatus::Done)
      DropHiddenName();
    return R;
  }

private:
  TFd Fd;
  std::string HiddenName; // the hidden name, or empty for an unnamed file
  dev_t Dev = 0;
  ino_t Ino = 0;

  int CreateNamed(const std::string& Dir) {
    for (int Try = 0; Try < 16; ++Try) {
      const std::string Name =
          std::string(Dir).append(TempCopyPrefix).append(RandomHex()).append(TempCopySuffix);
      Fd.Reset(::open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
      if (Fd.GetFd() < 0 && errno == EEXIST)
        continue;
      if (Fd.GetFd() < 0)
        return errno;
      if (!LockAsOurs(Name))
        continue; // a sweep of another run took it between the two calls
      if (seam::AfterTempNamed != nullptr)
        seam::AfterTempNamed(Name);
      return 0;
    }
    return EEXIST;
  }

  // Locks the new file and checks that Name still leads to it. A file
  // system without flock gets no lock: no sweep removes its copies then.
  bool LockAsOurs(const std::string& Name) {
    if (::flock(Fd.GetFd(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
      return false;
    struct stat St {};
    if (::fstat(Fd.GetFd(), &St) != 0)
      return false;
    HiddenName = Name;
    Dev = St.st_dev;
    Ino = St.st_ino;
    if (StillOurs())
      return true;
    HiddenName.clear();
    return false;
  }

  // linkat through the descriptor needs a privilege; the /proc name of the
  // descriptor does not.
  TFileOpResult LinkByDescriptor(const std::string& NewName) {
    if (seam::Linkat(Fd.GetFd(), "", AT_FDCWD, NewName.c_str(), AT_EMPTY_PATH) == 0)
      return {};
    if (errno != ENOENT && errno != EPERM)
      return Failure(errno);
    const std::string Proc = "/proc/self/fd/" + std::to_string(Fd.GetFd());
    if (seam::Linkat(AT_FDCWD, Proc.c_str(), AT_FDCWD, NewName.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return {};
    return Failure(errno);
  }

  // Renames the hidden name while it is still ours.
  TFileOpResult PublishHidden(const std::string& NewName) {
    if (!StillOurs())
      return Failure(ENOENT);
    TFileOpResult R = posix::RenameNoReplace(HiddenName, NewName);
    if (R.Status == TFileOpStatus::Done)
      HiddenName.clear(); // the name went with the file
    return R;
  }

  bool StillOurs() const noexcept {
    struct stat St {};
    return ::lstat(HiddenName.c_str(), &St) == 0 && St.st_dev == Dev && St.st_ino == Ino;
  }

  // The hidden name is removed only while it still leads to this file: a
  // name someone else has put there meanwhile stays.
  void DropHiddenName() noexcept {
    if (!HiddenName.empty() && StillOurs())
      ::unlink(HiddenName.c_str());
    HiddenName.clear();
  }

  void Discard() noexcept {
    DropHiddenName();
    Fd.Close();
  }
};

} // namespace

// A copy written whole, not yet flushed nor named.
class TPosixStagedCopy final : public TStagedCopy {
public:
  TTempFile Temp;
  uint64_t Size = 0;
  std::string Warning;
  bool Flushed = false;
  bool Published = false;
};

namespace {

TPosixStagedCopy& Posix(TStagedCopy& Copy) { return static_cast<TPosixStagedCopy&>(Copy); }

// Fills the new copy of the file St describes: contents, then what "cp -p"
// keeps.
int FillCopy(int In, int Out, const struct stat& St, std::string& Warning) {
  if (const int R = CopyContents(In, Out, St))
    return R;
  return posix::CopyAttributes(In, Out, St, Warning);
}

} // namespace

TFileOpResult StageCopy(const std::string& OldName, const std::string& NewName,
                        std::unique_ptr<TStagedCopy>& Staged) {
  Staged.reset();
  if (seam::BeforeFileOp != nullptr)
    seam::BeforeFileOp(NewName);
  const TFd From(::open(OldName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat St {};
  if (From.GetFd() < 0 || ::fstat(From.GetFd(), &St) != 0)
    return Failure(errno);
  if (!S_ISREG(St.st_mode))
    return Failure(EINVAL);
  auto Copy = std::make_unique<TPosixStagedCopy>();
  if (const int Error = Copy->Temp.Create(std::string(ExtractFilePath(NewName))))
    return Failure(Error);
  const int Error = FillCopy(From.GetFd(), Copy->Temp.GetFd(), St, Copy->Warning);
  if (Error == CopyInterrupted)
    return {TFileOpStatus::Interrupted, ErrorText(EINTR)};
  if (Error != 0)
    return Failure(Error);
  Copy->Size = static_cast<uint64_t>(St.st_size);
  TFileOpResult R;
  R.Warning = Copy->Warning;
  Staged = std::move(Copy);
  return R;
}

uint64_t StagedBytes(const TStagedCopy& Copy) noexcept {
  return static_cast<const TPosixStagedCopy&>(Copy).Size;
}

namespace {

// File systems whose syncfs is known to write every file's data and
// metadata; FUSE's and others' may flush nothing.
bool SyncfsFlushesAll(int Fd) {
  struct statfs Fs {};
  if (::fstatfs(Fd, &Fs) != 0)
    return false;
  switch (static_cast<uint64_t>(Fs.f_type)) {
  case EXT4_SUPER_MAGIC: // ext2 and ext3 too
  case XFS_SUPER_MAGIC:
  case BTRFS_SUPER_MAGIC:
  case F2FS_SUPER_MAGIC:
  case TMPFS_MAGIC:
    return true;
  default:
    return false;
  }
}

// A file system that cannot flush (no fsync at all) has nothing to flush;
// a failed write-back (EIO) is a failed copy.
TFileOpResult FlushResult(int R) {
  if (R == 0 || posix::RefusedByFileSystem(errno))
    return {};
  return Failure(errno);
}

// Flushes the copies of one file system: one syncfs for several where it
// is known to flush, otherwise one fsync each.
void FlushGroup(const std::vector<size_t>& Group, const std::vector<TStagedCopy*>& Copies,
                std::vector<TFileOpResult>& Results) {
  const int First = Posix(*Copies[Group.front()]).Temp.GetFd();
  if (Group.size() > 1 && SyncfsFlushesAll(First) && seam::Syncfs(First) == 0)
    return;
  for (const size_t I : Group)
    Results[I] = FlushResult(seam::Fsync(Posix(*Copies[I]).Temp.GetFd()));
}

} // namespace

std::vector<TFileOpResult> FlushStaged(const std::vector<TStagedCopy*>& Copies) {
  std::vector<TFileOpResult> Results(Copies.size());
  std::map<dev_t, std::vector<size_t>> ByFileSystem;
  for (size_t I = 0; I < Copies.size(); ++I) {
    struct stat St {};
    if (::fstat(Posix(*Copies[I]).Temp.GetFd(), &St) != 0)
      Results[I] = Failure(errno);
    else
      ByFileSystem[St.st_dev].push_back(I);
  }
  for (const auto& [Dev, Group] : ByFileSystem)
    FlushGroup(Group, Copies, Results);
  for (size_t I = 0; I < Copies.size(); ++I)
    Posix(*Copies[I]).Flushed = Results[I].Status == TFileOpStatus::Done;
  return Results;
}

TFileOpResult PublishStaged(TStagedCopy& Copy, const std::string& NewName) {
  TPosixStagedCopy& C = Posix(Copy);
  if (C.Published)
    return Failure(EINVAL);
  if (!C.Flushed) {
    TFileOpResult R = FlushStaged({&Copy}).front();
    if (R.Status != TFileOpStatus::Done)
      return R;
  }
  TFileOpResult R = C.Temp.Publish(NewName);
  C.Published = R.Status == TFileOpStatus::Done;
  if (C.Published) {
    R.Warning = C.Warning;
    seam::StepDone();
  }
  return R;
}

namespace {

// Removes the temporary copy Name of DirFd when no run holds its lock. Only
// a regular file is opened: opening a device can act on it.
bool RemoveIfStale(int DirFd, const char* Name) {
  struct stat Before {};
  if (::fstatat(DirFd, Name, &Before, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(Before.st_mode))
    return false;
  const TFd Fd(::openat(DirFd, Name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat Open {};
  struct stat Named {};
  if (Fd.GetFd() < 0 || ::fstat(Fd.GetFd(), &Open) != 0 || !S_ISREG(Open.st_mode) ||
      ::flock(Fd.GetFd(), LOCK_EX | LOCK_NB) != 0)
    return false;
  // The name must still lead to the file whose lock was taken.
  if (::fstatat(DirFd, Name, &Named, AT_SYMLINK_NOFOLLOW) != 0 || Named.st_dev != Open.st_dev ||
      Named.st_ino != Open.st_ino)
    return false;
  return ::unlinkat(DirFd, Name, 0) == 0;
}

} // namespace

uint32_t RemoveStaleTempCopies(const std::string& Dir) {
  const std::unique_ptr<DIR, int (*)(DIR*)> D(::opendir(Dir.empty() ? "." : Dir.c_str()), ::closedir);
  if (!D)
    return 0;
  std::vector<std::string> Names;
  while (const dirent* E = seam::ReadDir(D.get()))
    if (IsTempCopyName(E->d_name))
      Names.emplace_back(E->d_name);
  uint32_t Removed = 0;
  for (const std::string& Name : Names)
    Removed += RemoveIfStale(::dirfd(D.get()), Name.c_str()) ? 1U : 0U;
  return Removed;
}

} // namespace rtl
