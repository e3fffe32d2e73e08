// SPDX-License-Identifier: MIT
#include "Executor.h"

namespace app {

namespace {

rtl::TFileOpResult Carry(const TMove& Move, bool Copy, TFileOps& Ops, TOutcome& O) {
  rtl::TFileOpResult R = Copy ? Ops.Copy(Move.OldName, Move.NewName) : Ops.Rename(Move.OldName, Move.NewName);
  if (R.Status == rtl::TFileOpStatus::Done && !R.Warning.empty())
    O.Warnings.push_back({Move, R.Warning});
  return R;
}

// The companions take the photo's new name by the same operation. One that
// cannot follow is not met again either: its error line comes with the
// photo's.
std::vector<TCompanionFailure> CarryCompanions(const TStampPlan& Plan, TFileOps& Ops, TOutcome& O) {
  std::vector<TCompanionFailure> Failures;
  for (const TMove& Move : Plan.Companions) {
    const rtl::TFileOpResult R = Carry(Move, Plan.Copy, Ops, O);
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
  O.Photo = Carry(Plan.Photo, Plan.Copy, Ops, O);
  if (O.Photo.Status == rtl::TFileOpStatus::Done)
    O.Companions = CarryCompanions(Plan, Ops, O);
  return O;
}

} // namespace app
