// SPDX-License-Identifier: MIT
#include "SingleFileRun.h"

#include "ProcessFile.h"
#include "RunSummary.h"
#include "Settings.h"

namespace app {

void RunSingleFile() {
  ProcessFile(Settings.FileArg);
  if (Settings.DryRun && !Settings.InfoMode)
    PrintCount();
}

} // namespace app
