// SPDX-License-Identifier: MIT
// The Win32 declarations for this directory, without the macros that would
// rename the layer's own functions (CopyFile, MoveFile,
// Exception::GetMessage).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef CopyFile
#undef MoveFile
#undef GetMessage
