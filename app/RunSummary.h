// SPDX-License-Identifier: MIT
// The lines that end a run.
#pragma once

namespace app {

// "%8d file(s) renamed." (printed, copied; a dry run says it changed nothing).
void PrintCount();
// The not-found line when the run found no file, then the count.
void PrintSummary();

// Whether a listing's output is gone: it stops then, while renames and
// copies go on, as the files must not be left half done.
bool OutputGone();

} // namespace app
