// SPDX-License-Identifier: MIT
#include "Executor.h"

namespace app {

namespace {

rtl::TFileOpResult Carry(const TMove& Move, bool Copy, TFileOps& Ops) {
  return Copy ? Ops.Copy(Move.OldName, Move.NewName) : Ops.Rename(Move.OldName, Move.NewName);
}

// The companions take the photo's new name by the same operation. One that
// cannot follow is not met again either: its error line comes with the
// photo's.
std::vector<TCompanionFailure> CarryCompanions(const TStampPlan& Plan, TFileOps& Ops) {
  std::vector<TCompanionFailure> Failures;
  for (const TMove& Move : Plan.Companions) {
    const rtl::TFileOpResult R = Carry(Move, Plan.Copy, Ops);
    MemberMoved(Move, R.Status == rtl::TFileOpStatus::Done);
    if (R.Status != rtl::TFileOpStatus::Done)
      Failures.push_back(
          {Move, R.Status == rtl::TFileOpStatus::TargetExists ? "the name is taken" : R.Reason});
  }
  return Failures;
}

} // namespace

TOutcome Execute(const TStampPlan& Plan, const TShot& Shot, TFileOps& Ops) {
  TOutcome O;
  if (Plan.Fate != TFate::Move) {
    // A photo left where it is keeps its shot.
    if (Plan.Fate != TFate::NoFreeName)
      Shot.Keep();
    return O;
  }
  Ops.BeginShot(Plan.Photo, Plan.Companions, Plan.Copy);
  O.Photo = Carry(Plan.Photo, Plan.Copy, Ops);
  if (O.Photo.Status == rtl::TFileOpStatus::Done)
    O.Companions = CarryCompanions(Plan, Ops);
  return O;
}

} // namespace app
