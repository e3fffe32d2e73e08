// SPDX-License-Identifier: MIT
#include "Settings.h"

#include "NamePlan.h"

namespace app {

void ResetSettings(const std::string& Dir) {
  StartDir = Dir;
  InfoMode = false;
  CopyMode = false;
  Recursive = false;
  UsePrefix = true;
  Tag.clear();
  UseSidecars = true;
  FileArg.clear();
  MaskMode = false;
  FileCount = 0;
  FileList.clear();
  DryRun = false;
  KeepGoing = false;
  DateTags = DefaultDateTags;
  FilesFound = 0;
  Failures = 0;
  // The names planned by an earlier run belong to that run only.
  ClearPlan();
}

} // namespace app
