// SPDX-License-Identifier: MIT
#include "../CommandLineRules.h"

namespace rtl {

// The Windows shell hands wildcards to the program unexpanded.
const bool ShellExpandsWildcards = false;

// Every argument that starts with "/" is an option, known or not.
bool IsOptionArgument(std::string_view Arg) noexcept { return !Arg.empty() && Arg.front() == '/'; }

bool IsIllegalMask(std::string_view Mask) noexcept {
  return Mask.find("..") != std::string_view::npos || Mask.find('\\') != std::string_view::npos;
}

} // namespace rtl
