// SPDX-License-Identifier: MIT
#include "ListRun.h"

#include "LookAhead.h"
#include "ProcessFile.h"
#include "Progress.h"
#include "RunSummary.h"
#include "Settings.h"
#include "Shots.h"
#include "rtl/FileSystem.h"

#include <unordered_set>

namespace app {

void RunFileList() {
  TellReadAheadWhatTheRunDoes();
  StartProgress();
  const std::vector<std::string>& Names = Settings.FileList;
  SelectFilesBy([Given = std::unordered_set<std::string>(Names.begin(), Names.end())](std::string_view Dir,
                                                                                      std::string_view Name) {
    return Given.contains(std::string(Dir).append(Name));
  });
  // The names stand as given: an empty folder leaves them so.
  TLookAhead Ahead("", Names.size(),
                   [](size_t I) { return std::optional<std::string_view>(Settings.FileList[I]); });
  for (size_t I = 0; I < Names.size(); ++I) {
    const std::string& Name = Names[I];
    StopIfInterrupted();
    if (OutputGone())
      break;
    Ahead.Before(I);
    if (!MemberHandled(Name) && rtl::FileExists(Name))
      ProcessFile(Name);
  }
  PrintSummary();
}

} // namespace app
