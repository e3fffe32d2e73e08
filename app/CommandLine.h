// SPDX-License-Identifier: MIT
#pragma once

#include "ExitStatus.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Every slash word the program accepts ("/t:" takes the tag after it); the
// dash options are in DashOptions.h.
inline constexpr std::string_view OptInfo = "/i";
inline constexpr std::string_view OptCopy = "/c";
inline constexpr std::string_view OptRecursive = "/r";
inline constexpr std::string_view OptSuffix = "/s";
inline constexpr std::string_view OptTag = "/t:";
inline constexpr std::string_view AcceptedOptions[] = {OptInfo, OptCopy, OptRecursive, OptSuffix, OptTag};

void ShowUsage();

// Fills the run settings from the arguments after the program name: the
// dash options first, then the slash words and the file or mask.
// Returns the exit status when the run must end here (usage text or an
// argument error, already printed).
std::optional<TExitStatus> ParseCommandLine(std::vector<std::string> Args);

} // namespace app
