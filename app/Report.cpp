// SPDX-License-Identifier: MIT
#include "Report.h"

#include "FolderNotes.h"
#include "ProcessFile.h"
#include "RunState.h"
#include "Settings.h"
#include "rtl/Console.h"

#include <algorithm>

namespace app {

namespace {

// Counts a failure of the run and prints even with "-q".
void ReportFailure(bool Copy, const TMove& Move, const std::string& Reason) {
  ++RunState.Failures;
  rtl::WriteLine({"Error, can't ", Copy ? "copy " : "rename ", RelativeName(Move.OldName), " to ",
                  RelativeName(Move.NewName), ": ", Reason});
}

// A file the run selected gets its line, the new name (in mask and list runs, or
// always with -v) and is counted; a companion that only followed is shown
// indented under it by a dry run and with -v.
void ReportMoved(const TMove& Move, bool Selected) {
  const std::string_view Indent = Selected ? "" : "  ";
  // Only selected files add to FileCount, so companions that merely followed are left out of the
  // summary's count.
  if (Selected)
    ++RunState.FileCount;
  if (Settings.Quiet)
    return;
  // A dry run shows "OLD -> NEW" for every move, indented for companions. Otherwise only the new
  // name is shown, and only with "-v", or for a selected file in a mask or list run.
  if (Settings.DryRun)
    rtl::WriteLine({Indent, RelativeName(Move.OldName), " -> ", RelativeName(Move.NewName)});
  else if (Settings.Verbose || (Selected && (Settings.MaskMode || !Settings.FileList.empty())))
    rtl::WriteLine({Indent, RelativeName(Move.NewName)});
}

// Matches on OldName, so a companion that failed is reported once, as a failure, and not also as
// moved.
bool Failed(const TMove& Move, const TOutcome& Outcome) {
  return std::any_of(Outcome.Companions.begin(), Outcome.Companions.end(),
                     [&](const TCompanionFailure& F) { return F.Move.OldName == Move.OldName; });
}

// A warning is shown like an error, also with "-q": the file was moved.
void ReportWarnings(const TOutcome& Outcome) {
  for (const TMoveWarning& W : Outcome.Warnings)
    rtl::WriteLine("Warning, " + rtl::FileAndReason(RelativeName(W.Move.NewName), W.Warning));
}

void ReportMove(const TStampPlan& Plan, const TOutcome& Outcome) {
  ReportUnguardedFolders();
  // When the photo itself failed, only its failure is printed: no companion lines or warnings
  // follow.
  if (Outcome.Photo.Status != rtl::TFileOpStatus::Done) {
    ReportFailure(Plan.Copy, Plan.Photo, Outcome.Photo.Reason);
    return;
  }
  ReportMoved(Plan.Photo, true);
  for (const TMove& M : Plan.Companions)
    if (!Failed(M, Outcome))
      ReportMoved(M, M.Selected);
  // Companion failures come after every successful move line, and warnings come last.
  for (const TCompanionFailure& F : Outcome.Companions)
    ReportFailure(Plan.Copy, F.Move, F.Reason);
  ReportWarnings(Outcome);
}

} // namespace

void ReportStamp(const TStampPlan& Plan, const TOutcome& Outcome) {
  switch (Plan.Fate) {
  case TFate::Move:
    ReportMove(Plan, Outcome);
    break;
  case TFate::AlreadyNamed:
    // Counts the file as already named even under "-q"; only the line is suppressed.
    ++RunState.Outcomes.AlreadyNamed;
    if (!Settings.Quiet)
      rtl::WriteLine({"File: ", RelativeName(Plan.Photo.OldName), " is already named after its date"});
    break;
  case TFate::AlreadyCopied:
    ++RunState.Outcomes.AlreadyCopied;
    if (!Settings.Quiet)
      rtl::WriteLine({"File: ", RelativeName(Plan.Photo.OldName), " is already copied to ",
                      RelativeName(Plan.Photo.NewName)});
    break;
  case TFate::NoFreeName:
    // No free name counts as a failure of the run, unlike the fates above.
    ReportNoNewName();
    break;
  }
}

void ReportNoNewName() {
  ++RunState.Failures;
  rtl::WriteLine("Error, can't find new name for image");
}

void ReportNoImage(const std::string& FileName) {
  // Counted even when "-q" suppresses the line.
  ++RunState.Outcomes.NoImage;
  if (!Settings.Quiet)
    rtl::WriteLine("File: " + RelativeName(FileName) + " doesn't contain any image information.");
}

void ReportNoDate(const std::string& FileName) {
  ++RunState.Outcomes.NoDate;
  if (!Settings.Quiet)
    rtl::WriteLine("File: " + RelativeName(FileName) + " doesn't have any date information");
}

void ReportPassedOver(const std::string& FileName, std::string_view Reason) {
  // Counts a failure, so the run ends with status 1, and prints even with "-q".
  ++RunState.Failures;
  rtl::WriteLine("Error, passed over " + rtl::FileAndReason(RelativeName(FileName), Reason));
}

} // namespace app
