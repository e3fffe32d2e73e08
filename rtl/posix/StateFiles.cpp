// SPDX-License-Identifier: MIT
#include "../StateFiles.h"
#include "../FileNames.h"
#include "../FileSystem.h"
#include "../TestSeams.h"
#include "ErrorText.h"

#include <algorithm>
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
  // An unset variable and a relative value such as "state" both give empty, so the caller goes on
  // to its next choice.
  const char* Value = std::getenv(Variable);
  return Value != nullptr && Value[0] == '/' ? std::string(Value) : std::string();
}

bool IsFolder(const std::string& Name) {
  struct stat St {};
  return ::stat(Name.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

} // namespace

long ProcessId() noexcept { return static_cast<long>(::getpid()); }

// XDG_STATE_HOME wins when it is absolute; otherwise HOME joined with .local, state and App is
// used; the result is empty when neither variable holds an absolute name.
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
  // Each pass makes one prefix that ends before a slash, and the last pass makes the whole name:
  // "/a/b" tries "/a" and then "/a/b". Searching from 1 keeps a leading slash from giving an empty
  // part.
  for (size_t At = Dir.find('/', 1);; At = Dir.find('/', At + 1)) {
    const std::string Part = Dir.substr(0, At);
    // EEXIST is let through for parts already there, so a step is counted only for a folder this
    // call made.
    if (!Part.empty() && ::mkdir(Part.c_str(), Mode) == 0)
      seam::StepDone();
    else if (!Part.empty() && errno != EEXIST) {
      Reason = ErrorText(errno);
      return false;
    }
    if (At == std::string::npos)
      break;
  }
  // An existing non-folder at Dir itself passes the loop with EEXIST and is caught here as
  // ENOTDIR.
  if (IsFolder(Dir))
    return true;
  Reason = ErrorText(ENOTDIR);
  return false;
}

} // namespace

namespace {

TOwnership OwnershipOf(const struct stat& St, bool Folder) {
  if (S_ISLNK(St.st_mode))
    return TOwnership::Link;
  // The checks run in order: a link, then the wrong kind, then another owner, then group or other
  // write bits. Mode 0755 owned by the effective user is Private, and 0775 is Shared.
  if (Folder ? !S_ISDIR(St.st_mode) : !S_ISREG(St.st_mode))
    return TOwnership::WrongKind;
  if (St.st_uid != ::geteuid())
    return TOwnership::Foreign;
  return (St.st_mode & (S_IWGRP | S_IWOTH)) != 0 ? TOwnership::Shared : TOwnership::Private;
}

TOwnership OwnershipOf(int Fd, bool Folder) {
  struct stat St {};
  return ::fstat(Fd, &St) == 0 ? OwnershipOf(St, Folder) : TOwnership::Unknown;
}

// A file opened without following a link (O_NOFOLLOW fails on one), nor
// waiting on a FIFO.
int OpenNoLink(const std::string& Name, int Flags, TOwnership& Why, std::string& Reason) {
  const int Fd = ::open(Name.c_str(), Flags | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
  if (Fd >= 0)
    return Fd;
  const int Error = errno;
  struct stat St {};
  // Error is saved before lstat, which may overwrite errno; lstat tells a link apart from other
  // failures.
  Why = Error == ENOENT                                          ? TOwnership::Missing
        : ::lstat(Name.c_str(), &St) == 0 && S_ISLNK(St.st_mode) ? TOwnership::Link
                                                                 : TOwnership::Unknown;
  Reason = ErrorText(Error);
  return -1;
}

} // namespace

bool MakePrivateFolders(const std::string& Dir, std::string& Reason) {
  if (!MakeFoldersWithMode(Dir, 0700, Reason))
    return false;
  // An existing folder keeps its own mode and owner. FolderOwnership uses lstat, so a link to a
  // folder, which passed the stat check above, is refused here with EPERM.
  if (FolderOwnership(Dir) == TOwnership::Private)
    return true;
  Reason = ErrorText(EPERM);
  return false;
}

TOwnership FolderOwnership(const std::string& Dir) {
  struct stat St {};
  if (::lstat(Dir.c_str(), &St) != 0)
    return errno == ENOENT ? TOwnership::Missing : TOwnership::Unknown;
  return OwnershipOf(St, true);
}

TOwnership ReadOwnFile(const std::string& Name, TReadPart Part, int64_t Most, std::string& Text,
                       std::string& Reason) {
  Text.clear();
  TOwnership Why = TOwnership::Private;
  const int Fd = OpenNoLink(Name, O_RDONLY, Why, Reason);
  if (Fd < 0)
    return Why;
  struct stat St {};
  // Only a Private file has its bytes read; any other ownership comes back with Text empty. A
  // failed fstat leaves St zeroed, so Size is 0.
  Why = ::fstat(Fd, &St) == 0 ? OwnershipOf(St, false) : TOwnership::Unknown;
  const int64_t Size = std::min<int64_t>(St.st_size, Most);
  // Tail reads the last Most bytes: a 10000-byte file with Most 4096 starts at 5904, while Head
  // starts at 0.
  off_t At = Part == TReadPart::Tail ? static_cast<off_t>(St.st_size - Size) : 0;
  Text.resize(Why == TOwnership::Private ? static_cast<size_t>(Size) : 0);
  for (size_t Got = 0; Got < Text.size();) {
    const ssize_t N = ::pread(Fd, Text.data() + Got, Text.size() - Got, At);
    if (N < 0 && errno == EINTR)
      continue;
    if (N <= 0) {
      Text.resize(Got);
      break;
    }
    Got += static_cast<size_t>(N);
    At += N;
  }
  ::close(Fd);
  return Why;
}

bool MakeFolders(const std::string& Dir, std::string& Reason) {
  return MakeFoldersWithMode(Dir, 0777, Reason);
}

namespace {

// The size of the file up to and with its last line end.
std::optional<off_t> WholeLines(int Fd) {
  struct stat St {};
  if (::fstat(Fd, &St) != 0)
    return std::nullopt;
  char Buf[4096];
  // Scans backward in 4 KiB blocks for the last newline. A 10000-byte file is read from 5904, then
  // 1808, then 0; a newline at Buf[100] of the first block gives 6005, and no newline at all gives
  // 0.
  for (off_t End = St.st_size; End > 0;) {
    const off_t From = std::max<off_t>(0, End - static_cast<off_t>(sizeof Buf));
    const ssize_t N = ::pread(Fd, Buf, static_cast<size_t>(End - From), From);
    if (N != End - From)
      return std::nullopt;
    for (ssize_t I = N; I-- > 0;)
      if (Buf[I] == '\n')
        return From + I + 1;
    End = From;
  }
  return 0;
}

// Cuts the bytes after the last line end, which only a write cut short
// leaves; the caller holds the lock.
bool CutTornLine(int Fd, std::string& Reason) {
  const std::optional<off_t> Whole = WholeLines(Fd);
  struct stat St {};
  // A file that already ends in a newline is left untouched; otherwise it is truncated to the end
  // of its last whole line.
  if (Whole && ::fstat(Fd, &St) == 0 && (St.st_size == *Whole || ::ftruncate(Fd, *Whole) == 0))
    return true;
  Reason = ErrorText(errno);
  return false;
}

} // namespace

TAppendFile::TOpen TAppendFile::Open(const std::string& Name, std::string& Reason, bool New) {
  Close();
  // An existing file is opened read-write because CutTornLine reads it with pread; a new one must
  // not exist yet (O_EXCL).
  const int Fd = ::open(
      Name.c_str(),
      (New ? O_WRONLY | O_CREAT | O_EXCL : O_RDWR) | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
  if (Fd < 0) {
    Reason = ErrorText(errno);
    return TOpen::Failed;
  }
  if (!New && OwnershipOf(Fd, false) != TOwnership::Private) {
    ::close(Fd);
    Reason = ErrorText(EPERM);
    return TOpen::Failed;
  }
  int Locked = 0;
  // A new file waits for its lock; an existing one fails at once with InUse if another open
  // already holds it.
  while ((Locked = ::flock(Fd, New ? LOCK_EX : LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (Locked != 0) {
    const int Error = errno;
    ::close(Fd);
    Reason = ErrorText(Error);
    return Error == EWOULDBLOCK ? TOpen::InUse : TOpen::Failed;
  }
  // The torn line is cut only once the lock is held, so no other run of this code is appending at
  // the same time.
  if (!New && !CutTornLine(Fd, Reason)) {
    ::close(Fd);
    return TOpen::Failed;
  }
  Handle = Fd;
  return TOpen::Opened;
}

bool TAppendFile::HeldElsewhere(const std::string& Name) {
  const int Fd = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
  if (Fd < 0)
    return false;
  int Locked = 0;
  while ((Locked = ::flock(Fd, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) {
  }
  // flock locks belong to the open file, so an exclusive lock held through any other open, even in
  // this process, counts; a file that cannot be opened counts as not held.
  const bool Held = Locked != 0 && errno == EWOULDBLOCK;
  ::close(Fd);
  return Held;
}

bool TAppendFile::Append(std::string_view Bytes, std::string& Reason) {
  while (!Bytes.empty()) {
    const ssize_t N = ::write(static_cast<int>(Handle), Bytes.data(), Bytes.size());
    if (N < 0 && errno == EINTR)
      continue;
    if (N <= 0) {
      // A write of 0 bytes is reported as ENOSPC; O_APPEND puts each partial write at the end of
      // the file.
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
  // Nanoseconds since the epoch: 2 s and 500 ns give 2000000500. lstat with the S_ISREG test gives
  // nullopt for a link or for anything but a regular file.
  return TFileStamp{static_cast<int64_t>(St.st_size),
                    static_cast<int64_t>(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec};
}

} // namespace rtl
