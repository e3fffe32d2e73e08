// SPDX-License-Identifier: MIT
// What an undo needs to act only on what its run made: what tells the very
// file a run made from one put under its name later, walks that stay in
// the tree the run saw, and the removal of a folder it made.
#pragma once

#include "StateFiles.h"

#include <cstdint>
#include <optional>
#include <string>

namespace rtl {

// A file as the file system knows it: its device and number, and its size
// and modification time as that file system keeps them (seconds on FAT,
// 10 ms on exFAT, 100 ns on NTFS), read back, never assumed.
struct TFileId {
  uint64_t Device = 0;
  uint64_t Number = 0;
  TFileStamp Stamp;
  bool operator==(const TFileId&) const = default;
};

// The identity of the regular file Name, a link not followed; nothing when
// there is none.
std::optional<TFileId> IdentityOf(const std::string& Name);

// Whether Folder and every folder below it on the way to Name are real
// folders, none a link: a walk from Folder to Name enters no other tree.
// Name itself is not looked at.
bool NoLinkOnTheWay(const std::string& Folder, const std::string& Name);

// Whether Name is a folder, and no link (nor, on Windows, another reparse
// point).
bool IsRealFolder(const std::string& Name);

// Removes the folder Dir if it is empty (and no link); false when it is
// not, or cannot be removed.
bool RemoveEmptyFolder(const std::string& Dir);

} // namespace rtl
