// SPDX-License-Identifier: MIT
#include "Stamping.h"

#include "Executor.h"
#include "NameTemplate.h"
#include "Planner.h"
#include "ProcessFile.h"
#include "Report.h"
#include "RunState.h"

namespace app {

void StampFile(const std::string& FileName, const TCaptureTime& Date, const TShot& Shot) {
  TFileOps& Ops = RunFileOps();
  for (int32_t Try = 0; Try < LastCounter; ++Try) {
    const TStampPlan Plan = PlanStamp({FileName, Date, Shot, Try == 0, RunState.FirstCandidateWasTaken}, Ops);
    if (Plan.FirstCandidateTaken)
      RunState.FirstCandidateWasTaken = *Plan.FirstCandidateTaken;
    const TOutcome Outcome = Execute(Plan, Shot, Ops);
    switch (Outcome.Photo.Status) {
    case rtl::TFileOpStatus::TargetExists:
      RunState.FirstCandidateWasTaken = RunState.FirstCandidateWasTaken || Try == 0;
      continue;
    case rtl::TFileOpStatus::Interrupted:
      StopIfInterrupted(); // nothing was changed
      return;
    default:
      ReportStamp(Plan, Outcome);
      StopIfInterrupted();
      return;
    }
  }
  ReportNoNewName();
}

} // namespace app
