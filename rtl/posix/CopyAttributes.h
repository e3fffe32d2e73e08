// SPDX-License-Identifier: MIT
// What a copy keeps of its original besides the bytes, as "cp -p" does,
// without ever giving anyone more access than the original did.
#pragma once

#include <string>
#include <sys/types.h>

struct stat;

namespace rtl::posix {

// Gives Out, a new copy of the file In that St describes, In's owner (as
// root; its group where the user may), extended attributes, access list,
// permission bits and times. What the target's file system refuses is not
// an error: it goes into Warning ("the copy lacks its access list: ...").
// A copy that could not keep its access list gets no more access than the
// owner had. Returns 0, or the errno of a real failure.
int CopyAttributes(int In, int Out, const struct stat& St, std::string& Warning);

// Gives Out the size Size, where the copy ends in a hole; on a file system
// that refuses ftruncate, by writing the hole's last byte. 0 or an errno.
int SetCopySize(int Out, off_t Size);

// Refusals by which a file system says it lacks a feature (FAT's ENOSYS
// for fchmod, its EPERM for ftruncate), as opposed to a failed operation.
bool RefusedByFileSystem(int Error) noexcept;

} // namespace rtl::posix
