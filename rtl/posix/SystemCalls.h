// SPDX-License-Identifier: MIT
// The system calls whose refusal sends this layer down a fallback path,
// called through pointers so that tests can stand in for them: a file
// system without RENAME_NOREPLACE (link and unlink instead), one without
// hard links either (a rename checked just before), one without
// copy_file_range (a copy through a buffer), one whose directory entries
// carry no type (a stat tells it), and ones that refuse to resize, change
// the mode, or take extended attributes (FAT, exFAT through FUSE), and the
// flushes, so that a test can count them or make them fail. The
// program never changes them. The seams every platform has are in
// TestSeams.h.
#pragma once

#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace rtl::seam {

inline int (*Renameat2)(int OldDirFd, const char* OldName, int NewDirFd, const char* NewName,
                        unsigned Flags) = ::renameat2;
inline int (*Link)(const char* OldName, const char* NewName) = ::link;
inline int (*Linkat)(int OldDirFd, const char* OldName, int NewDirFd, const char* NewName,
                     int Flags) = ::linkat;
inline ssize_t (*CopyFileRange)(int From, loff_t* FromOffset, int To, loff_t* ToOffset, size_t Length,
                                unsigned Flags) = ::copy_file_range;
inline dirent* (*ReadDir)(DIR* Dir) = ::readdir;
inline int (*Ftruncate)(int Fd, off_t Length) = ::ftruncate;
inline int (*Fchmod)(int Fd, mode_t Mode) = ::fchmod;
inline int (*Fsync)(int Fd) = ::fsync;
inline int (*Syncfs)(int Fd) = ::syncfs;
inline int (*Fsetxattr)(int Fd, const char* Name, const void* Value, size_t Size, int Flags) = ::fsetxattr;

} // namespace rtl::seam
