// SPDX-License-Identifier: MIT
// How the platform's command line reads: which arguments are options, which
// masks are refused, and whether the shell has already expanded wildcards.
#pragma once

#include <string_view>

namespace rtl {

// Whether a command-line argument is an option rather than a file name.
bool IsOptionArgument(std::string_view Arg) noexcept;
// Whether a mask reaches outside the start directory or names a path.
bool IsIllegalMask(std::string_view Mask) noexcept;
// Whether several file names on the command line form a list run (the
// shell expands wildcards before the program starts).
extern const bool ShellExpandsWildcards;

} // namespace rtl
