// SPDX-License-Identifier: MIT
#pragma once

namespace app {

// Processes FileArg; a dry run ends with its summary line.
void RunSingleFile();

} // namespace app
