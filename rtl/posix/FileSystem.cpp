// SPDX-License-Identifier: MIT
#include "../FileSystem.h"
#include "../Exceptions.h"
#include "../FileNames.h"
#include "../TestSeams.h"
#include "ErrorText.h"
#include "FileCalls.h"
#include "SystemCalls.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {

using posix::Failure;

namespace {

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
  if (R.Status == TFileOpStatus::Done)
    seam::StepDone();
  return R;
}

bool SameEntry(const std::string& A, const std::string& B) {
  struct stat SA {};
  struct stat SB {};
  return ::stat(A.empty() ? "." : A.c_str(), &SA) == 0 && ::stat(B.empty() ? "." : B.c_str(), &SB) == 0 &&
         SA.st_dev == SB.st_dev && SA.st_ino == SB.st_ino;
}

namespace {

// The usual soft limit of 1024 open files would halve a batch of copies;
// the hard limit is the system's word, and is kept.
void RaiseDescriptorLimit() noexcept {
  constexpr rlim_t Wanted = 4096;
  rlimit L{};
  if (::getrlimit(RLIMIT_NOFILE, &L) != 0 || L.rlim_cur >= std::min(Wanted, L.rlim_max))
    return;
  L.rlim_cur = std::min(Wanted, L.rlim_max);
  ::setrlimit(RLIMIT_NOFILE, &L);
}

} // namespace

uint64_t posix::SpareDescriptors() noexcept {
  [[maybe_unused]] static const bool Raised = (RaiseDescriptorLimit(), true);
  constexpr rlim_t ForTheRun = 16;
  rlimit L{};
  if (::getrlimit(RLIMIT_NOFILE, &L) != 0 || L.rlim_cur <= ForTheRun)
    return 0;
  return static_cast<uint64_t>(L.rlim_cur - ForTheRun);
}

uint32_t FilesToHold() noexcept {
  return static_cast<uint32_t>(std::min<uint64_t>(posix::SpareDescriptors() / 4, 512));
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
