// SPDX-License-Identifier: MIT
// Carries out a photo's plan through the run's file operations: the photo
// first, then its companions. Prints nothing; Report.h tells what happened.
#pragma once

#include "FileOps.h"
#include "Planner.h"

#include <vector>

namespace app {

// One companion that could not follow its photo; it stays where it was.
struct TCompanionFailure {
  TMove Move;
  std::string Reason;
};

// A move that was done, but whose copy lacks what the target refused.
struct TMoveWarning {
  TMove Move;
  std::string Warning;
};

struct TOutcome {
  // Done also for a plan that moves nothing. TargetExists: the photo's new
  // name appeared since it was planned, nothing changed, and the photo
  // needs a new plan.
  rtl::TFileOpResult Photo;
  std::vector<TCompanionFailure> Companions;
  std::vector<TMoveWarning> Warnings;
};

TOutcome Execute(const TStampPlan& Plan, const TShot& Shot, TFileOps& Ops);

// Execute in two steps, for shots whose moves overlap (ShotQueue.h).
// CarryMoves does the moves of a plan to move, and may run on any thread;
// RecordMoves then records them on the run's thread, shot after shot.
struct TCarried {
  rtl::TFileOpResult Photo;
  std::vector<rtl::TFileOpResult> Companions; // those tried, in order
};
TCarried CarryMoves(const TStampPlan& Plan, TFileOps& Ops);
TOutcome RecordMoves(const TStampPlan& Plan, const TCarried& Carried, TFileOps& Ops);

} // namespace app
