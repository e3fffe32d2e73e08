// SPDX-License-Identifier: MIT
#include "../CommandLineRules.h"

namespace rtl {

const bool ShellExpandsWildcards = true;

// "/i" is an option; "/home/me/a.jpg" is a file name. "/t:" always starts
// the tag option, so that a tag holding "/" is refused as a tag instead of
// being looked for as a file.
bool IsOptionArgument(std::string_view Arg) noexcept {
  return !Arg.empty() && Arg.front() == '/' &&
         (Arg.find('/', 1) == std::string_view::npos || Arg.substr(0, 3) == "/t:");
}

bool IsIllegalMask(std::string_view Mask) noexcept {
  return Mask.find("..") != std::string_view::npos || Mask.find('\\') != std::string_view::npos ||
         Mask.find('/') != std::string_view::npos;
}

} // namespace rtl
