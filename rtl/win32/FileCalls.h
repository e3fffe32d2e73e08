// SPDX-License-Identifier: MIT
// What the Windows file operations share.
#pragma once

#include "../FileSystem.h"
#include "Win32Api.h"

#include <string>

namespace rtl::win32 {

// TargetExists for a taken name, or Failed with the system's words.
TFileOpResult Failure(DWORD Error);

// Longer than any Windows file system takes (255 UTF-16 units).
bool NameTooLong(const std::string& Name);

} // namespace rtl::win32
