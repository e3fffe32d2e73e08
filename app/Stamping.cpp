// SPDX-License-Identifier: MIT
#include "Stamping.h"

#include "Executor.h"
#include "NameTemplate.h"
#include "Planner.h"
#include "ProcessFile.h"
#include "Report.h"
#include "RunState.h"
#include "Settings.h"
#include "ShotQueue.h"

#include <chrono>

namespace app {

namespace {

// Carries a plan out in place; renames are timed, so that a slow store
// makes later shots overlap.
TOutcome ExecuteTimed(const TStampPlan& Plan, const TShot& Shot, TFileOps& Ops) {
  // Only a real in-place move is timed; copies, dry runs and plans that move nothing add no time
  // toward overlapping shots.
  if (Plan.Fate != TFate::Move || Plan.Copy || Settings.DryRun)
    return Execute(Plan, Shot, Ops);
  const auto Start = std::chrono::steady_clock::now();
  TOutcome Outcome = Execute(Plan, Shot, Ops);
  NoteRenameTime(std::chrono::steady_clock::now() - Start);
  return Outcome;
}

} // namespace

void StampFrom(const std::string& FileName, const TCaptureTime& Date, const TShot& Shot, int32_t FirstTry) {
  TFileOps& Ops = RunFileOps();
  for (int32_t Try = FirstTry; Try < LastCounter; ++Try) {
    // Only try 0 plans the first candidate; later tries carry along whether that candidate was
    // found taken.
    const TStampPlan Plan = PlanStamp({FileName, Date, Shot, Try == 0, RunState.FirstCandidateWasTaken}, Ops);
    if (Plan.FirstCandidateTaken)
      RunState.FirstCandidateWasTaken = *Plan.FirstCandidateTaken;
    // When HandOn takes the planned move over, this call is done with the photo.
    if (Plan.Fate == TFate::Move && HandOn(FileName, Date, Shot, Plan, Try)) {
      StopIfInterrupted(); // the shots under way are reported first
      return;
    }
    const TOutcome Outcome = ExecuteTimed(Plan, Shot, Ops);
    // A target name that appeared since planning sends the loop on to the next try.
    if (!Settled(Plan, Outcome, Try))
      continue;
    StopIfInterrupted();
    return;
  }
  // Every try up to LastCounter met a taken name.
  ReportNoNewName();
}

bool Settled(const TStampPlan& Plan, const TOutcome& Outcome, int32_t Try) {
  switch (Outcome.Photo.Status) {
  case rtl::TFileOpStatus::TargetExists:
    // Only a clash on try 0 sets the flag, and nothing here clears it.
    RunState.FirstCandidateWasTaken = RunState.FirstCandidateWasTaken || Try == 0;
    return false;
  case rtl::TFileOpStatus::Interrupted:
    return true; // nothing was changed
  default:
    ReportStamp(Plan, Outcome);
    return true;
  }
}

void StampFile(const std::string& FileName, const TCaptureTime& Date, const TShot& Shot) {
  StampFrom(FileName, Date, Shot, 0);
}

} // namespace app
