// SPDX-License-Identifier: MIT
#include "../FileSystem.h"
#include "../Exceptions.h"
#include "../FileNames.h"
#include "../TestSeams.h"
#include "ErrorText.h"
#include "SystemCalls.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {

namespace {

// Closes a descriptor on every path out of a scope.
class TFd {
public:
  explicit TFd(int AFd) noexcept : Fd(AFd) {}
  ~TFd() {
    if (Fd >= 0)
      ::close(Fd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int GetFd() const noexcept { return Fd; }

private:
  int Fd;
};

TFileOpResult Failure(int Error) {
  if (Error == EEXIST)
    return {TFileOpStatus::TargetExists, {}};
  return {TFileOpStatus::Failed, ErrorText(Error), static_cast<uint32_t>(Error)};
}

// Where the file system refuses RENAME_NOREPLACE: a hard link cannot
// replace anything either.
TFileOpResult LinkAndUnlink(const std::string& OldName, const std::string& NewName) {
  if (::link(OldName.c_str(), NewName.c_str()) != 0)
    return Failure(errno);
  if (::unlink(OldName.c_str()) != 0) {
    const int Error = errno;
    ::unlink(NewName.c_str());
    return Failure(Error);
  }
  return {};
}

bool IsUnsupported(int Error) {
  return Error == EINVAL || Error == ENOSYS || Error == EOPNOTSUPP || Error == EXDEV;
}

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

// Copies [Pos, End) of In to the same offsets of Out through a buffer.
int CopyRangeBuffered(int In, int Out, off_t Pos, off_t End) {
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
    TellProgress(Pos, End);
  }
  return 0;
}

// Copies [Pos, End) of In to the same offsets of Out, in the kernel where
// it can.
int CopyRange(int In, int Out, off_t Pos, off_t End) {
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
      TellProgress(Pos, End);
      continue;
    }
    if (errno == EINTR)
      continue;
    if (!IsUnsupported(errno))
      return errno;
    return CopyRangeBuffered(In, Out, Pos, End);
  }
  return 0;
}

// Copies the first Size bytes of In to Out, leaving the holes of In holes.
int CopyContents(int In, int Out, off_t Size) {
  for (off_t Pos = 0; Pos < Size;) {
    off_t Data = ::lseek(In, Pos, SEEK_DATA);
    off_t Hole = Size;
    if (Data < 0 && errno == ENXIO)
      break; // nothing but a hole from here on
    if (Data < 0 && !IsUnsupported(errno))
      return errno;
    if (Data < 0) {
      Data = Pos; // no hole search here: all of it is data
    } else {
      Hole = ::lseek(In, Data, SEEK_HOLE);
      Hole = Hole <= Data ? Size : std::min(Hole, Size);
    }
    if (Data >= Size)
      break;
    if (const int R = CopyRange(In, Out, Data, Hole))
      return R;
    Pos = Hole;
  }
  return ::ftruncate(Out, Size) == 0 ? 0 : errno;
}

// Fills a new copy of the file St describes: contents, permission bits and
// times, all flushed to disk.
int FillCopy(int In, int Out, const struct stat& St) {
  if (const int R = CopyContents(In, Out, St.st_size))
    return R;
  const timespec Times[2] = {St.st_atim, St.st_mtim};
  if (::fchmod(Out, St.st_mode & 07777) != 0 || ::futimens(Out, Times) != 0 || ::fsync(Out) != 0)
    return errno;
  return 0;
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
// allows, otherwise under a hidden random name in the target's folder.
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
      Fd = ::open(Dir.empty() ? "." : Dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
      if (Fd >= 0)
        return 0;
      // EISDIR: a kernel without O_TMPFILE; EOPNOTSUPP: a file system.
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return errno;
    }
    return CreateNamed(Dir);
  }
  int GetFd() const noexcept { return Fd; }

  // Gives the file NewName unless that name exists. The file is linked
  // through its descriptor, so whatever stands under the hidden name by now
  // is never what gets the new name.
  TFileOpResult Publish(const std::string& NewName) {
    const TFileOpResult R = LinkByDescriptor(NewName);
    if (HiddenName.empty() || R.Status != TFileOpStatus::Failed)
      return R; // the hidden name goes in Discard
    // No hard links here (FAT), or neither privilege nor /proc: rename the
    // hidden name while it is still ours.
    if (!StillOurs())
      return Failure(ENOENT);
    if (seam::Renameat2(AT_FDCWD, HiddenName.c_str(), AT_FDCWD, NewName.c_str(), RENAME_NOREPLACE) == 0) {
      HiddenName.clear();
      return {};
    }
    if (!IsUnsupported(errno))
      return Failure(errno);
    return ::link(HiddenName.c_str(), NewName.c_str()) == 0 ? TFileOpResult{} : Failure(errno);
  }

private:
  int Fd = -1;
  std::string HiddenName; // the hidden name, or empty for an unnamed file
  dev_t Dev = 0;
  ino_t Ino = 0;

  int CreateNamed(const std::string& Dir) {
    for (int Try = 0; Try < 16; ++Try) {
      const std::string Name =
          std::string(Dir).append(TempCopyPrefix).append(RandomHex()).append(TempCopySuffix);
      Fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
      if (Fd < 0 && errno == EEXIST)
        continue;
      if (Fd < 0)
        return errno;
      struct stat St {};
      ::fstat(Fd, &St);
      HiddenName = Name;
      Dev = St.st_dev;
      Ino = St.st_ino;
      if (seam::AfterTempNamed != nullptr)
        seam::AfterTempNamed(Name);
      return 0;
    }
    return EEXIST;
  }

  // linkat through the descriptor needs a privilege; the /proc name of the
  // descriptor does not.
  TFileOpResult LinkByDescriptor(const std::string& NewName) {
    if (::linkat(Fd, "", AT_FDCWD, NewName.c_str(), AT_EMPTY_PATH) == 0)
      return {};
    if (errno != ENOENT && errno != EPERM)
      return Failure(errno);
    const std::string Proc = "/proc/self/fd/" + std::to_string(Fd);
    if (::linkat(AT_FDCWD, Proc.c_str(), AT_FDCWD, NewName.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return {};
    return Failure(errno);
  }

  bool StillOurs() const noexcept {
    struct stat St {};
    return ::lstat(HiddenName.c_str(), &St) == 0 && St.st_dev == Dev && St.st_ino == Ino;
  }

  // The hidden name is removed only while it still leads to this file: a
  // name someone else has put there meanwhile stays.
  void Discard() noexcept {
    if (!HiddenName.empty() && StillOurs())
      ::unlink(HiddenName.c_str());
    if (Fd >= 0)
      ::close(Fd);
  }
};

// Attribute word for an entry, or 0 for one the scan passes over.
uint32_t EntryAttr(int DirFd, const dirent& E) {
  switch (E.d_type) {
  case DT_DIR:
    return faDirectory;
  case DT_REG:
    return faArchive;
  case DT_LNK:
  case DT_UNKNOWN:
    break;
  default:
    return 0;
  }
  struct stat St {};
  if (E.d_type == DT_UNKNOWN && ::fstatat(DirFd, E.d_name, &St, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(St.st_mode))
    return faDirectory;
  // A link counts only when it leads to a regular file.
  if (::fstatat(DirFd, E.d_name, &St, 0) == 0 && S_ISREG(St.st_mode))
    return faArchive;
  return 0;
}

} // namespace

std::string GetCurrentDir() {
  std::string Buf(4096, '\0');
  for (;;) {
    if (::getcwd(Buf.data(), Buf.size()) != nullptr) {
      Buf.resize(Buf.find('\0'));
      return Buf;
    }
    if (errno != ERANGE)
      throw Exception("Cannot get the current directory: " + ErrorText(errno));
    Buf.resize(Buf.size() * 2);
  }
}

bool SetCurrentDir(const std::string& Dir, std::string& Reason) {
  if (::chdir(Dir.c_str()) == 0)
    return true;
  Reason = ErrorText(errno);
  return false;
}

std::string FullName(const std::string& Name) {
  return RootOf(Name).empty() ? JoinPath(GetCurrentDir(), Name) : Name;
}

bool FileExists(const std::string& Name) {
  struct stat St {};
  return ::stat(Name.c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

bool EntryExists(const std::string& Name) {
  struct stat St {};
  return ::lstat(Name.c_str(), &St) == 0;
}

TFileOpResult RenameFile(const std::string& OldName, const std::string& NewName) {
  if (seam::BeforeFileOp != nullptr)
    seam::BeforeFileOp(NewName);
  if (seam::Renameat2(AT_FDCWD, OldName.c_str(), AT_FDCWD, NewName.c_str(), RENAME_NOREPLACE) == 0)
    return {};
  if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
    return LinkAndUnlink(OldName, NewName);
  return Failure(errno);
}

TFileOpResult CopyFile(const std::string& OldName, const std::string& NewName) {
  if (seam::BeforeFileOp != nullptr)
    seam::BeforeFileOp(NewName);
  TFd From(::open(OldName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat St {};
  if (From.GetFd() < 0 || ::fstat(From.GetFd(), &St) != 0)
    return Failure(errno);
  if (!S_ISREG(St.st_mode))
    return Failure(EINVAL);
  TTempFile Temp;
  if (const int Error = Temp.Create(std::string(ExtractFilePath(NewName))))
    return Failure(Error);
  const int Error = FillCopy(From.GetFd(), Temp.GetFd(), St);
  if (Error == CopyInterrupted)
    return {TFileOpStatus::Interrupted, ErrorText(EINTR)};
  if (Error != 0)
    return Failure(Error);
  return Temp.Publish(NewName);
}

namespace {

// The folder that holds Dir's entries now: Dir, or when folders are still
// to be made the nearest one above it that exists.
std::string ExistingFolder(std::string Dir) {
  struct stat St {};
  while (!Dir.empty() && ::stat(Dir.c_str(), &St) != 0 && errno == ENOENT) {
    Dir.pop_back(); // the separator
    Dir.resize(ExtractFilePath(Dir).size());
  }
  return Dir.empty() ? "." : Dir;
}

} // namespace

// In the order the kernel meets them: the look-up of the name (too long),
// the file system's longest name, then the folder's permissions and a
// read-only mount. A folder still to be made counts as its nearest one.
TFileOpResult ForeseeNewName(const std::string& NewName) {
  struct stat St {};
  if (::lstat(NewName.c_str(), &St) != 0 && errno != ENOENT)
    return Failure(errno);
  const std::string Dir = ExistingFolder(std::string(ExtractFilePath(NewName)));
  const char* Folder = Dir.c_str();
  const long MaxName = ::pathconf(Folder, _PC_NAME_MAX);
  if (MaxName > 0 && ExtractFileName(NewName).size() > static_cast<size_t>(MaxName))
    return Failure(ENAMETOOLONG);
  if (::faccessat(AT_FDCWD, Folder, W_OK | X_OK, AT_EACCESS) != 0)
    return Failure(errno);
  return {};
}

TFileOpResult MoveFile(const std::string& OldName, const std::string& NewName) {
  TFileOpResult R = RenameFile(OldName, NewName);
  if (R.Status != TFileOpStatus::Failed || R.Code != EXDEV)
    return R;
  R = CopyFile(OldName, NewName);
  if (R.Status == TFileOpStatus::Done && ::unlink(OldName.c_str()) != 0)
    return {TFileOpStatus::Failed, "copied, but the original stays: " + ErrorText(errno)};
  return R;
}

bool SameEntry(const std::string& A, const std::string& B) {
  struct stat SA {};
  struct stat SB {};
  return ::stat(A.empty() ? "." : A.c_str(), &SA) == 0 && ::stat(B.empty() ? "." : B.c_str(), &SB) == 0 &&
         SA.st_dev == SB.st_dev && SA.st_ino == SB.st_ino;
}

std::string HomeFolder() {
  const char* Home = std::getenv("HOME");
  return Home != nullptr ? Home : "";
}

bool ListDirectory(const std::string& Dir, TDirListing& Entries, std::string* Reason) {
  Entries.Clear();
  const std::unique_ptr<DIR, int (*)(DIR*)> D(::opendir(Dir.c_str()), ::closedir);
  if (!D) {
    if (Reason != nullptr)
      *Reason = ErrorText(errno);
    return false;
  }
  const int DirFd = ::dirfd(D.get());
  while (const dirent* E = seam::ReadDir(D.get())) {
    if (IsDotOrDotDot(E->d_name) || IsTempCopyName(E->d_name))
      continue;
    const uint32_t Attr = EntryAttr(DirFd, *E);
    if (Attr != 0 && !Entries.Add(E->d_name, Attr))
      return ListingTooLarge(Reason);
  }
  Entries.Sort();
  return true;
}

namespace {

volatile std::sig_atomic_t InterruptedBy = 0;

extern "C" void RecordInterrupt(int Signal) {
  if (InterruptedBy == 0)
    InterruptedBy = Signal;
}

} // namespace

void InitProcess() {
  // A file-size limit must make a copy fail with EFBIG, and a closed output
  // a write fail with EPIPE, instead of killing the run half-way.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction Action {};
  Action.sa_handler = RecordInterrupt;
  sigemptyset(&Action.sa_mask);
  Action.sa_flags = SA_RESTART;
  for (const int Signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction Old {};
    // A signal ignored by whoever started the run (nohup, a background job) stays ignored.
    if (::sigaction(Signal, nullptr, &Old) == 0 && Old.sa_handler != SIG_IGN)
      ::sigaction(Signal, &Action, nullptr);
  }
}

int InterruptSignal() noexcept { return InterruptedBy; }

std::string SignalText(int Signal) {
  const char* Name = ::sigabbrev_np(Signal);
  return Name != nullptr ? "SIG" + std::string(Name) : "signal " + std::to_string(Signal);
}

} // namespace rtl
