// SPDX-License-Identifier: MIT
#include "FolderNotes.h"

#include "ProcessFile.h"
#include "Settings.h"
#include "rtl/Console.h"
#include "rtl/FileNames.h"
#include "rtl/FileSystem.h"

#include <unordered_set>

namespace app {

namespace {

// A folder as the run's lines name files: relative to the start folder.
// The folder of a name given without one is "" or ".".
std::string ShownFolder(const std::string& Dir) {
  std::string Shown = RelativeName(rtl::JoinPath(rtl::FullName(Dir == "." ? "" : Dir), ""));
  if (Shown.size() > 1 && Shown.back() == rtl::PathDelim)
    Shown.pop_back();
  return Shown.empty() ? "the current folder" : Shown;
}

} // namespace

void SweepStaleCopies(const std::string& NewName) {
  static std::unordered_set<std::string> Swept;
  const std::string Dir(rtl::ExtractFilePath(NewName));
  if (!Swept.insert(rtl::FileNameKey(Dir)).second)
    return;
  const uint32_t Removed = rtl::RemoveStaleTempCopies(Dir);
  if (Removed == 0 || Settings.Quiet)
    return;
  rtl::WriteLine({"Removed ", std::to_string(Removed),
                  Removed == 1 ? " unfinished copy" : " unfinished copies", " an interrupted run left in ",
                  ShownFolder(Dir), "."});
}

void ReportUnguardedFolders() {
  for (const std::string& Dir : rtl::TakeUnguardedFolders())
    if (!Settings.Quiet)
      rtl::WriteLine({"Note: the file system of ", ShownFolder(Dir),
                      " cannot refuse a name taken at the last moment; each name there is checked just "
                      "before its rename."});
}

} // namespace app
