// SPDX-License-Identifier: MIT
// Dash options: the GNU spellings of the rows of the option table. They are
// taken out of the argument list before the slash words are read, so the
// slash words keep their own rules.
#pragma once

#include "ExitStatus.h"

#include <optional>
#include <string>
#include <vector>

namespace app {

// Applies the dash options before "--" to the run settings and leaves the
// other arguments in Args, in order, "--" removed. Returns the exit status
// when the run must end here (help, version, or an error, already printed).
std::optional<TExitStatus> TakeDashOptions(std::vector<std::string>& Args);

// The lines "--help" prints after the usage text.
void ShowDashOptions();

} // namespace app
