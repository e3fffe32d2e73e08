// SPDX-License-Identifier: MIT
#include "RunSummary.h"

#include "Progress.h"
#include "RunState.h"
#include "Settings.h"
#include "ShotQueue.h"
#include "rtl/Console.h"

#include <array>
#include <cstdio>

namespace app {

// A dry run's summary must not read like a real run's.
void PrintCount() {
  const char* Verb = Settings.InfoMode ? "printed." : Settings.CopyMode ? "copied." : "renamed.";
  if (Settings.DryRun && !Settings.InfoMode)
    Verb = Settings.CopyMode ? "would be copied (dry run: nothing was changed)."
                             : "would be renamed (dry run: nothing was changed).";
  std::array<char, 96> Line{};
  std::snprintf(Line.data(), Line.size(), "%8d file(s) %s", static_cast<int>(RunState.FileCount), Verb);
  rtl::WriteLine(Line.data());
}

// Files found but left alone (already named, no date) or failed were
// found: only a run that met no file says so.
void PrintSummary() {
  // The counts include every shot under way.
  SeeShotsThrough();
  EndProgress();
  if (RunState.FilesFound == 0)
    rtl::WriteLine("The system cannot find the file specified.");
  PrintCount();
  PrintOutcomes();
}

bool OutputGone() { return Settings.InfoMode && !rtl::OutputOk(); }

} // namespace app
