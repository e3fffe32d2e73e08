// SPDX-License-Identifier: MIT
// The one door tests have into the run-time layer: each seam makes a call
// take the path of a file system that lacks a feature, or lets a test act
// at a given moment. The program never sets any of them. The POSIX system
// calls that tests stand in for are in posix/SystemCalls.h.
#pragma once

#include <string>

namespace rtl::seam {

// Called with the new name just before RenameFile or CopyFile acts, so that
// a test build of the program can make that name appear at the last moment.
inline void (*BeforeFileOp)(const std::string& NewName) = nullptr;
// The file system refuses unnamed temporary files (O_TMPFILE).
inline bool NoUnnamedTempFile = false;
// Called with the hidden temporary name once the copy has created it.
inline void (*AfterTempNamed)(const std::string& TempName) = nullptr;

// Called after each step that changes the disk (a rename, link, removal,
// a copy given its name, a folder made, a journal write), so that a test
// build can stop the run after any one of them.
inline void (*AfterStep)() = nullptr;
inline void StepDone() {
  if (AfterStep != nullptr)
    AfterStep();
}

} // namespace rtl::seam
