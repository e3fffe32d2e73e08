// SPDX-License-Identifier: MIT
// What the POSIX file operations share: a descriptor closed on every path,
// the result for an errno, and the rename of last resort.
#pragma once

#include "../FileSystem.h"

#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace rtl::posix {

// Closes a descriptor on every path out of a scope.
class TFd {
public:
  explicit TFd(int AFd = -1) noexcept : Fd(AFd) {}
  ~TFd();
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int GetFd() const noexcept { return Fd; }
  // Closes the descriptor now; 0 or the errno of close.
  int Close() noexcept;
  void Reset(int AFd) noexcept;

private:
  int Fd;
};

// Done, TargetExists for EEXIST, or Failed with the system's words.
TFileOpResult Failure(int Error);

// The files the process may still open beyond the 16 it keeps for the
// run's own (a photo, its copy, the journal, a folder); 0 when no more.
// The first call raises the soft limit towards 4096, within the hard one.
uint64_t SpareDescriptors() noexcept;

// Refusals that mean "this file system cannot", not "this went wrong".
bool IsUnsupported(int Error) noexcept;
// The same for a hard link (FAT and exFAT through FUSE answer EPERM).
bool IsLinkRefused(int Error) noexcept;

// Renames OldName to NewName on a file system that can neither refuse a
// taken name (RENAME_NOREPLACE) nor link: the name is checked just before
// the rename, and its folder is recorded for TakeUnguardedFolders.
TFileOpResult RenameCheckedJustBefore(const std::string& OldName, const std::string& NewName);

// Renames OldName to NewName without ever replacing an entry, by the best
// means the file system has.
TFileOpResult RenameNoReplace(const std::string& OldName, const std::string& NewName);

} // namespace rtl::posix
