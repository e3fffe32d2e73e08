// SPDX-License-Identifier: MIT
#include "../StateFiles.h"
#include "../FileNames.h"
#include "../FileSystem.h"
#include "../TestSeams.h"
#include "ErrorText.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {

namespace {

// An environment variable that holds an absolute name, or empty.
std::string AbsoluteFromEnvironment(const char* Variable) {
  const char* Value = std::getenv(Variable);
  return Value != nullptr && Value[0] == '/' ? std::string(Value) : std::string();
}

bool IsFolder(const std::string& Name) {
  struct stat St {};
  return ::stat(Name.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

} // namespace

long ProcessId() noexcept { return static_cast<long>(::getpid()); }

std::string StateFolder(const std::string& App) {
  if (const std::string Xdg = AbsoluteFromEnvironment("XDG_STATE_HOME"); !Xdg.empty())
    return JoinPath(Xdg, App);
  if (const std::string Home = AbsoluteFromEnvironment("HOME"); !Home.empty())
    return JoinPath(JoinPath(JoinPath(Home, ".local"), "state"), App);
  return {};
}

namespace {

// Dir and the folders missing on the way to it, each made with Mode (less
// the umask).
bool MakeFoldersWithMode(const std::string& Dir, mode_t Mode, std::string& Reason) {
  if (IsFolder(Dir))
    return true; // every run but the first
  for (size_t At = Dir.find('/', 1);; At = Dir.find('/', At + 1)) {
    const std::string Part = Dir.substr(0, At);
    if (!Part.empty() && ::mkdir(Part.c_str(), Mode) != 0) {
      if (errno != EEXIST) {
        Reason = ErrorText(errno);
        return false;
      }
    } else if (!Part.empty()) {
      seam::StepDone();
    }
    if (At == std::string::npos)
      break;
  }
  if (IsFolder(Dir))
    return true;
  Reason = ErrorText(ENOTDIR);
  return false;
}

} // namespace

bool MakePrivateFolders(const std::string& Dir, std::string& Reason) {
  return MakeFoldersWithMode(Dir, 0700, Reason);
}

bool MakeFolders(const std::string& Dir, std::string& Reason) {
  return MakeFoldersWithMode(Dir, 0777, Reason);
}

TAppendFile::TOpen TAppendFile::Open(const std::string& Name, std::string& Reason, bool New) {
  Close();
  const int Fd =
      ::open(Name.c_str(),
             O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | (New ? O_CREAT | O_EXCL : 0), 0600);
  if (Fd < 0) {
    Reason = ErrorText(errno);
    return TOpen::Failed;
  }
  int Locked = 0;
  while ((Locked = ::flock(Fd, New ? LOCK_EX : LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (Locked != 0) {
    const int Error = errno;
    ::close(Fd);
    Reason = ErrorText(Error);
    return Error == EWOULDBLOCK ? TOpen::InUse : TOpen::Failed;
  }
  Handle = Fd;
  return TOpen::Opened;
}

bool TAppendFile::Append(std::string_view Bytes, std::string& Reason) {
  while (!Bytes.empty()) {
    const ssize_t N = ::write(static_cast<int>(Handle), Bytes.data(), Bytes.size());
    if (N < 0 && errno == EINTR)
      continue;
    if (N <= 0) {
      Reason = ErrorText(N < 0 ? errno : ENOSPC);
      return false;
    }
    Bytes.remove_prefix(static_cast<size_t>(N));
  }
  seam::StepDone();
  return true;
}

void TAppendFile::Close() noexcept {
  if (Handle != -1)
    ::close(static_cast<int>(Handle));
  Handle = -1;
}

bool RemoveFile(const std::string& Name, std::string& Reason) {
  if (::unlink(Name.c_str()) == 0) {
    seam::StepDone();
    return true;
  }
  Reason = ErrorText(errno);
  return false;
}

std::optional<TFileStamp> StampOf(const std::string& Name) {
  struct stat St {};
  if (::lstat(Name.c_str(), &St) != 0 || !S_ISREG(St.st_mode))
    return std::nullopt;
  return TFileStamp{static_cast<int64_t>(St.st_size),
                    static_cast<int64_t>(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec};
}

} // namespace rtl
