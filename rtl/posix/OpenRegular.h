// SPDX-License-Identifier: MIT
// Opening a photo for reading, shared by the file stream and the read-ahead.
#pragma once

#include <cstdint>
#include <fcntl.h>

namespace rtl::posix {

enum class TOpenOutcome : uint8_t { Opened, CannotOpen, Directory, NotRegular };

struct TOpenedFile {
  int Fd = -1; // open for reading when Outcome is Opened
  int64_t Size = 0;
  TOpenOutcome Outcome = TOpenOutcome::CannotOpen;
  int Error = 0; // errno when Outcome is CannotOpen
};

// Opens FileName for reading only when it names a regular file (following
// links). Anything else is looked at without being opened: opening a FIFO
// lets go a writer waiting on it, opening a device wakes its driver. A
// relative FileName is taken from the folder open as DirFd (AT_FDCWD: the
// current one).
TOpenedFile OpenRegular(const char* FileName, int DirFd = AT_FDCWD) noexcept;

} // namespace rtl::posix
