// SPDX-License-Identifier: MIT
#include "OpenRegular.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl::posix {

namespace {

constexpr int ReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// The folder of this process's descriptors in /proc, kept open: looking
// "/proc/self/fd" up again for every file costs more than the rest of
// the open. Negative when /proc is not mounted (a chroot, a bare container).
int ProcFdFolder() noexcept {
  static const int Fd = ::open("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
  return Fd;
}

// Opens for reading the very file a path descriptor stands for, through
// /proc: no second look-up of the name, so nothing can be put in its place
// meanwhile, and on a network share no second request for the name.
int ReopenThroughProc(int PathFd) noexcept {
  std::array<char, 16> Name{};
  *std::to_chars(Name.data(), Name.data() + Name.size() - 1, PathFd).ptr = '\0';
  return ::openat(ProcFdFolder(), Name.data(), ReadFlags);
}

// Without /proc the name is opened again; it must still be the file that
// was looked at. A FIFO swapped in within that moment is the one case left.
int ReopenByName(int DirFd, const char* FileName, const struct stat& Seen) noexcept {
  const int Fd = ::openat(DirFd, FileName, ReadFlags);
  struct stat St {};
  if (Fd >= 0 && (::fstat(Fd, &St) != 0 || St.st_dev != Seen.st_dev || St.st_ino != Seen.st_ino)) {
    ::close(Fd);
    errno = ESTALE;
    return -1;
  }
  return Fd;
}

int Reopen(int DirFd, const char* FileName, int PathFd, const struct stat& Seen) noexcept {
  return ProcFdFolder() >= 0 ? ReopenThroughProc(PathFd) : ReopenByName(DirFd, FileName, Seen);
}

} // namespace

TOpenedFile OpenRegular(const char* FileName, int DirFd) noexcept {
  TOpenedFile R;
  const int PathFd = ::openat(DirFd, FileName, O_PATH | O_CLOEXEC);
  struct stat St {};
  if (PathFd < 0 || ::fstat(PathFd, &St) != 0) {
    R.Error = errno;
  } else if (!S_ISREG(St.st_mode)) {
    R.Outcome = S_ISDIR(St.st_mode) ? TOpenOutcome::Directory : TOpenOutcome::NotRegular;
  } else if ((R.Fd = Reopen(DirFd, FileName, PathFd, St)) < 0) {
    R.Error = errno;
  } else {
    R.Outcome = TOpenOutcome::Opened;
    R.Size = static_cast<int64_t>(St.st_size);
  }
  if (PathFd >= 0)
    ::close(PathFd);
  return R;
}

} // namespace rtl::posix
