// SPDX-License-Identifier: MIT
#include "Report.h"

#include "ProcessFile.h"
#include "RunState.h"
#include "Settings.h"
#include "rtl/Console.h"

namespace app {

namespace {

void ReportFailure(bool Copy, const TMove& Move, const std::string& Reason) {
  ++RunState.Failures;
  rtl::WriteLine({"Error, can't ", Copy ? "copy " : "rename ", RelativeName(Move.OldName), " to ",
                  RelativeName(Move.NewName), ": ", Reason});
}

void ReportMoved(const TMove& Move) {
  ++RunState.FileCount;
  if (Settings.DryRun)
    rtl::WriteLine({RelativeName(Move.OldName), " -> ", RelativeName(Move.NewName)});
  else if (Settings.MaskMode || !Settings.FileList.empty())
    rtl::WriteLine(RelativeName(Move.NewName));
}

void ReportMove(const TStampPlan& Plan, const TOutcome& Outcome) {
  if (Outcome.Photo.Status != rtl::TFileOpStatus::Done) {
    ReportFailure(Plan.Copy, Plan.Photo, Outcome.Photo.Reason);
    return;
  }
  ReportMoved(Plan.Photo);
  for (const TCompanionFailure& F : Outcome.Companions)
    ReportFailure(Plan.Copy, F.Move, F.Reason);
}

} // namespace

void ReportStamp(const TStampPlan& Plan, const TOutcome& Outcome) {
  switch (Plan.Fate) {
  case TFate::Move:
    ReportMove(Plan, Outcome);
    break;
  case TFate::AlreadyNamed:
    rtl::WriteLine({"File: ", RelativeName(Plan.Photo.OldName), " is already named after its date"});
    break;
  case TFate::AlreadyCopied:
    rtl::WriteLine({"File: ", RelativeName(Plan.Photo.OldName), " is already copied to ",
                    RelativeName(Plan.Photo.NewName)});
    break;
  case TFate::NoFreeName:
    ReportNoNewName();
    break;
  }
}

void ReportNoNewName() {
  ++RunState.Failures;
  rtl::WriteLine("Error, can't find new name for image");
}

void ReportPassedOver(const std::string& FileName, std::string_view Reason) {
  ++RunState.Failures;
  rtl::WriteLine("Error, passed over " + rtl::FileAndReason(RelativeName(FileName), Reason));
}

} // namespace app
