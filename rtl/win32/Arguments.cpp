// SPDX-License-Identifier: MIT
#include "../Arguments.h"
#include "Utf8.h"
#include "Win32Api.h"

namespace rtl {

// The C run-time's splitting differs (a backslash before a quote escapes
// it, "" inside quotes is a quote); the program's own rule applies instead.
// The wide command line holds every name, whatever the ANSI code page.
std::vector<std::string> ProgramArguments(int, const char* const*) {
  return SplitCommandLine(Utf8Text(::GetCommandLineW()));
}

} // namespace rtl
