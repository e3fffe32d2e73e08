// SPDX-License-Identifier: MIT
// A run killed in the middle of a shot leaves the shot split: some of its
// files under the new name, some under the old. The next real run in the
// same folder finds that run's journal without its end line and makes the
// shot whole again before anything else.
#pragma once

#include "JournalText.h"
#include "rtl/FileSystem.h"

#include <functional>
#include <string>

namespace app {

enum class TShotRepair : uint8_t {
  Whole,      // every move done, or none: nothing to do
  Finished,   // the photo had moved: the rest followed it
  RolledBack, // the rest could not follow: the moves done went back
  Stuck,      // neither could be done; Reason says why
};

struct TRepairResult {
  TShotRepair Repair = TShotRepair::Whole;
  std::string Reason;
};

// Decides from the disk which moves of Shot are done (a rename when its
// old name is gone and its new one exists, a copy when its new name
// exists, a removal when the name is gone), then finishes the shot when
// its photo moved, or rolls it back, never replacing an entry. Each move's
// Done says where it stands afterwards.
TRepairResult RepairShot(TJournalShot& Shot);

// Marks Shot's moves done as RepairShot would leave them, and changes
// nothing on disk: a preview of the repair. Finish hears of each move
// the repair would carry out.
void RepairOnPaper(TJournalShot& Shot, const std::function<void(const TJournalMove&)>& Finish);

// Repairs the last shot of every unfinished journal of the start folder
// that no running process holds, says so in one line when it changed
// anything, and closes the journal.
void RecoverInterruptedRuns();

} // namespace app
