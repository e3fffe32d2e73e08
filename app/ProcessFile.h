// SPDX-License-Identifier: MIT
#pragma once

#include "NameTemplate.h"

#include <string>
#include <string_view>

namespace app {

// Lists one file's tags, or renames or copies it to its date-stamped name.
// Errors raised while reading the file pass through.
void ProcessFile(const std::string& FileName);

// Raises rtl::EInterrupted once an interrupting signal has arrived; called
// between file operations, never inside one.
void StopIfInterrupted();

// Name as seen from StartDir, for display.
std::string RelativeName(std::string_view Name);

} // namespace app
