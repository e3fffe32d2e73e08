// SPDX-License-Identifier: MIT
#include "ListRun.h"

#include "LookAhead.h"
#include "ProcessFile.h"
#include "RunSummary.h"
#include "Settings.h"
#include "Sidecars.h"
#include "rtl/FileSystem.h"

namespace app {

void RunFileList() {
  TellReadAheadWhatTheRunDoes();
  const std::vector<std::string>& Names = Settings.FileList;
  // The names stand as given: an empty folder leaves them so.
  TLookAhead Ahead("", Names.size(), [&](size_t I) { return std::optional<std::string_view>(Names[I]); });
  for (size_t I = 0; I < Names.size(); ++I) {
    const std::string& Name = Names[I];
    StopIfInterrupted();
    if (OutputGone())
      break;
    Ahead.Before(I);
    if (!SidecarHandled(Name) && rtl::FileExists(Name))
      ProcessFile(Name);
  }
  PrintSummary();
}

} // namespace app
