// SPDX-License-Identifier: MIT
// The lines a run prints about a target folder rather than a file: copies
// an interrupted run left there, and a file system that cannot refuse a
// name taken at the last moment.
#pragma once

#include <string>

namespace app {

// Before a real run's first copy into the folder of NewName: removes the
// unfinished copies interrupted runs left there, and says so.
void SweepStaleCopies(const std::string& NewName);

// "Note: FOLDER cannot refuse ..." for each folder where renames have had
// to check the name just before, once per folder and run; not with "-q".
void ReportUnguardedFolders();

} // namespace app
