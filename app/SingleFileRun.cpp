// SPDX-License-Identifier: MIT
#include "SingleFileRun.h"

#include "ProcessFile.h"
#include "Progress.h"
#include "RunSummary.h"
#include "Settings.h"

namespace app {

void RunSingleFile() {
  StartProgress();
  ProcessFile(Settings.FileArg);
  EndProgress();
  // Only a dry run that is not an info run ends with the count and the outcomes.
  if (Settings.DryRun && !Settings.InfoMode) {
    PrintCount();
    PrintOutcomes();
  }
}

} // namespace app
