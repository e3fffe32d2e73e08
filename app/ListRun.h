// SPDX-License-Identifier: MIT
#pragma once

namespace app {

// Processes the names of FileList in order: the shell expanded a wildcard.
// Prints the not-found and summary lines.
void RunFileList();

} // namespace app
