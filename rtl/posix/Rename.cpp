// SPDX-License-Identifier: MIT
// Renames that never replace an entry, on every file system: RENAME_NOREPLACE
// where the file system has it, a hard link where it has those, and a name
// checked just before the rename where it has neither (exFAT and FAT through
// FUSE).
#include "../FileNames.h"
#include "../TestSeams.h"
#include "ErrorText.h"
#include "FileCalls.h"
#include "SystemCalls.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace rtl {

namespace posix {

TFd::~TFd() { Close(); }

int TFd::Close() noexcept {
  const int R = Fd >= 0 && ::close(Fd) != 0 ? errno : 0;
  Fd = -1;
  return R;
}

void TFd::Reset(int AFd) noexcept {
  Close();
  Fd = AFd;
}

TFileOpResult Failure(int Error) {
  if (Error == EEXIST)
    return {TFileOpStatus::TargetExists, {}};
  return {TFileOpStatus::Failed, ErrorText(Error), static_cast<uint32_t>(Error)};
}

bool IsUnsupported(int Error) noexcept {
  return Error == EINVAL || Error == ENOSYS || Error == EOPNOTSUPP || Error == EXDEV;
}

// EPERM also comes from fs.protected_hardlinks; a checked rename is right
// there too, as the rename itself is allowed.
bool IsLinkRefused(int Error) noexcept {
  return Error == EPERM || Error == ENOSYS || Error == EOPNOTSUPP || Error == EMLINK || Error == EINVAL;
}

namespace {

// The folders where a name was checked just before its rename: all of this
// process's, and those not yet taken by TakeUnguardedFolders.
struct TUnguarded {
  std::mutex Lock;
  std::set<std::string> Seen;
  std::vector<std::string> Untold;
};

TUnguarded& Unguarded() {
  static TUnguarded U;
  return U;
}

std::string FolderOf(const std::string& Name) {
  std::string Dir(ExtractFilePath(Name));
  if (Dir.size() > 1 && Dir.back() == PathDelim)
    Dir.pop_back();
  return Dir.empty() ? "." : Dir;
}

void NoteUnguarded(const std::string& NewName) {
  TUnguarded& U = Unguarded();
  const std::lock_guard Guard(U.Lock);
  std::string Dir = FolderOf(NewName);
  if (U.Seen.insert(Dir).second)
    U.Untold.push_back(std::move(Dir));
}

// A hard link cannot replace anything either.
TFileOpResult LinkAndUnlink(const std::string& OldName, const std::string& NewName) {
  if (seam::Link(OldName.c_str(), NewName.c_str()) != 0)
    return IsLinkRefused(errno) ? RenameCheckedJustBefore(OldName, NewName) : Failure(errno);
  seam::StepDone();
  if (::unlink(OldName.c_str()) != 0) {
    const int Error = errno;
    ::unlink(NewName.c_str());
    return Failure(Error);
  }
  return {};
}

} // namespace

namespace {

// Holds an exclusive lock on a folder while it lives: runs of this program
// that check a name and then take it in one folder do so one at a time.
// Where the folder cannot be locked the check goes on without it.
class TFolderLock {
public:
  explicit TFolderLock(const std::string& Folder)
      : Fd(::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY)) {
    if (Fd.GetFd() >= 0)
      while (::flock(Fd.GetFd(), LOCK_EX) != 0 && errno == EINTR) {
      }
  }

private:
  TFd Fd; // closing it drops the lock
};

} // namespace

TFileOpResult RenameCheckedJustBefore(const std::string& OldName, const std::string& NewName) {
  NoteUnguarded(NewName);
  const TFolderLock Lock(FolderOf(NewName));
  struct stat St {};
  if (::lstat(NewName.c_str(), &St) == 0)
    return Failure(EEXIST);
  if (errno != ENOENT)
    return Failure(errno);
  return std::rename(OldName.c_str(), NewName.c_str()) == 0 ? TFileOpResult{} : Failure(errno);
}

namespace {

// The folders whose file system refused RENAME_NOREPLACE: it refuses every
// time, and on a network share asking again costs a round trip per file.
struct TNoReplaceRefused {
  std::mutex Lock;
  std::set<std::string> Folders;
};

TNoReplaceRefused& NoReplaceRefused() {
  static TNoReplaceRefused R;
  return R;
}

bool RefusesNoReplace(const std::string& Folder) {
  TNoReplaceRefused& R = NoReplaceRefused();
  const std::lock_guard Guard(R.Lock);
  return !R.Folders.empty() && R.Folders.contains(Folder);
}

void NoteNoReplaceRefused(std::string Folder) {
  TNoReplaceRefused& R = NoReplaceRefused();
  const std::lock_guard Guard(R.Lock);
  R.Folders.insert(std::move(Folder));
}

} // namespace

TFileOpResult RenameNoReplace(const std::string& OldName, const std::string& NewName) {
  const std::string Folder = FolderOf(NewName);
  if (RefusesNoReplace(Folder))
    return LinkAndUnlink(OldName, NewName);
  if (seam::Renameat2(AT_FDCWD, OldName.c_str(), AT_FDCWD, NewName.c_str(), RENAME_NOREPLACE) == 0)
    return {};
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
    return Failure(errno);
  NoteNoReplaceRefused(Folder);
  return LinkAndUnlink(OldName, NewName);
}

} // namespace posix

TFileOpResult RenameFile(const std::string& OldName, const std::string& NewName) {
  if (seam::BeforeFileOp != nullptr)
    seam::BeforeFileOp(NewName);
  TFileOpResult R = posix::RenameNoReplace(OldName, NewName);
  if (R.Status == TFileOpStatus::Done)
    seam::StepDone();
  return R;
}

std::vector<std::string> TakeUnguardedFolders() {
  posix::TUnguarded& U = posix::Unguarded();
  const std::lock_guard Guard(U.Lock);
  return std::exchange(U.Untold, {});
}

} // namespace rtl
