// SPDX-License-Identifier: MIT
#include "Executor.h"

#include "Shots.h"

namespace app {

namespace {

// The companions take the photo's new name by the same operation.
void CarryCompanions(const TStampPlan& Plan, TFileOps& Ops, TCarried& C) {
  for (const TMove& Move : Plan.Companions) {
    rtl::TFileOpResult R = Ops.Prepare(Move);
    if (R.Status == rtl::TFileOpStatus::Done)
      R = Ops.Carry(Move, Plan.Copy);
    C.Companions.push_back(std::move(R));
  }
}

std::string FailureText(const rtl::TFileOpResult& R) {
  return R.Status == rtl::TFileOpStatus::TargetExists ? "the name is taken" : R.Reason;
}

} // namespace

TCarried CarryMoves(const TStampPlan& Plan, TFileOps& Ops) {
  TCarried C;
  C.Photo = Ops.Prepare(Plan.Photo);
  if (C.Photo.Status == rtl::TFileOpStatus::Done)
    C.Photo = Ops.Carry(Plan.Photo, Plan.Copy);
  if (C.Photo.Status == rtl::TFileOpStatus::Done)
    CarryCompanions(Plan, Ops, C);
  return C;
}

// One companion that cannot follow is not met again either: its error line
// comes with the photo's.
TOutcome RecordMoves(const TStampPlan& Plan, const TCarried& Carried, TFileOps& Ops) {
  TOutcome O;
  O.Photo = Carried.Photo;
  Ops.Record(Plan.Photo, Plan.Copy, Carried.Photo);
  if (O.Photo.Status == rtl::TFileOpStatus::Done && !O.Photo.Warning.empty())
    O.Warnings.push_back({Plan.Photo, O.Photo.Warning});
  for (size_t I = 0; I < Carried.Companions.size(); ++I) {
    const TMove& Move = Plan.Companions[I];
    const rtl::TFileOpResult& R = Carried.Companions[I];
    Ops.Record(Move, Plan.Copy, R);
    MemberMoved(Move, R.Status == rtl::TFileOpStatus::Done);
    if (R.Status != rtl::TFileOpStatus::Done)
      O.Companions.push_back({Move, FailureText(R)});
    else if (!R.Warning.empty())
      O.Warnings.push_back({Move, R.Warning});
  }
  return O;
}

TOutcome Execute(const TStampPlan& Plan, const TShot& Shot, TFileOps& Ops) {
  if (Plan.Fate != TFate::Move) {
    // A photo left where it is keeps its shot.
    if (Plan.Fate != TFate::NoFreeName)
      Shot.Keep();
    return {};
  }
  Ops.BeginShot(Plan.Photo, Plan.Companions, Plan.Copy);
  return RecordMoves(Plan, CarryMoves(Plan, Ops), Ops);
}

} // namespace app
