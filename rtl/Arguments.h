// SPDX-License-Identifier: MIT
// The program's command-line arguments, split by one rule on every platform
// where the program sees the raw command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// The arguments after the program name, as text of the platform (UTF-8 on
// Windows). POSIX takes them from argv as the shell split them; Windows
// reads the process's command line and splits it with SplitCommandLine.
// Empty arguments are kept: one may be the value of an option, and only the
// command line's reader can tell where an empty argument names nothing.
std::vector<std::string> ProgramArguments(int Argc, const char* const* Argv);

// The words after the first one (the program name, even an empty one):
// words end at blanks and control characters; double quotes group words and
// are removed; a backslash is an ordinary character. A word that is empty
// once its quotes are gone ("") is kept as an empty argument.
std::vector<std::string> SplitCommandLine(std::string_view CommandLine);

} // namespace rtl
