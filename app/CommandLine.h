// SPDX-License-Identifier: MIT
#pragma once

#include "ExitStatus.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The usage text: the slash words of the option table with their help lines.
void ShowUsage();

// Fills the run settings from the arguments after the program name: the
// dash options first, then the slash words and the file or mask.
// Returns the exit status when the run must end here (usage text or an
// argument error, already printed).
std::optional<TExitStatus> ParseCommandLine(std::vector<std::string> Args);

} // namespace app
