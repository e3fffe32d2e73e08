// SPDX-License-Identifier: MIT
#include "../Arguments.h"

namespace rtl {

// The shell has split the words and removed the quotes already.
std::vector<std::string> ProgramArguments(int Argc, const char* const* Argv) {
  std::vector<std::string> Args;
  for (int I = 1; I < Argc; ++I)
    Args.emplace_back(Argv[I]);
  return Args;
}

} // namespace rtl
