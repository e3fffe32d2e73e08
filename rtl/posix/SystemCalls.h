// SPDX-License-Identifier: MIT
// The system calls whose refusal sends this layer down a fallback path,
// called through pointers so that tests can stand in for them: a file
// system without RENAME_NOREPLACE (link and unlink instead), one without
// copy_file_range (a copy through a buffer), one whose directory entries
// carry no type (a stat tells it). The program never changes them. The
// seams every platform has are in TestSeams.h.
#pragma once

#include <cstdio>
#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

namespace rtl::seam {

inline int (*Renameat2)(int OldDirFd, const char* OldName, int NewDirFd, const char* NewName,
                        unsigned Flags) = ::renameat2;
inline ssize_t (*CopyFileRange)(int From, loff_t* FromOffset, int To, loff_t* ToOffset, size_t Length,
                                unsigned Flags) = ::copy_file_range;
inline dirent* (*ReadDir)(DIR* Dir) = ::readdir;

} // namespace rtl::seam
