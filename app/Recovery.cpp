// SPDX-License-Identifier: MIT
#include "Recovery.h"

#include "FileOps.h"
#include "FolderNotes.h"
#include "Journal.h"
#include "JournalStore.h"
#include "ProcessFile.h"
#include "RunState.h"
#include "Settings.h"
#include "rtl/Console.h"
#include "rtl/FileIdentity.h"
#include "rtl/FileNames.h"
#include "rtl/FileSystem.h"

#include <algorithm>

namespace app {

namespace {

enum class TMoveState : uint8_t {
  Done,
  NotDone,
  Blocked,   // not done, and its new name is taken
  Gone,      // neither name holds the file: nothing to move
  HalfMoved, // a move across file systems stopped with the file under both names
};

// Both names hold the same bytes: a move that copies was killed before it
// removed the original (or a link before its unlink). Another file under
// the new name would have kept the move from starting.
bool BothHold(const TJournalMove& M) { return M.Op == TJournalOp::Rename && SameBytes(M.OldName, M.NewName); }

TMoveState StateOnDisk(const TJournalMove& M) {
  const bool Old = rtl::EntryExists(M.OldName);
  if (M.Op == TJournalOp::Remove)
    return Old ? TMoveState::NotDone : TMoveState::Done;
  const bool New = rtl::EntryExists(M.NewName);
  // A copy is given its name only once it is complete.
  if (New && (!Old || M.Op == TJournalOp::Copy))
    return TMoveState::Done;
  // A settled move only removes its original, once the bytes are checked.
  if (Old && (New || M.Op == TJournalOp::Settle))
    return M.Op == TJournalOp::Settle ? TMoveState::NotDone
           : BothHold(M)              ? TMoveState::HalfMoved
                                      : TMoveState::Blocked;
  return Old ? TMoveState::NotDone : TMoveState::Gone;
}

// Removes the copy Name only while it holds the bytes of Original: on a
// file system that keeps coarser times than the original's, its bytes are
// what tells it unchanged.
rtl::TFileOpResult RemoveCopyOf(const std::string& Original, const std::string& Name) {
  if (!SameBytes(Original, Name))
    return {rtl::TFileOpStatus::Failed, "it changed since it was copied"};
  return RemoveName(Name);
}

// An undo's removal of a copy, finished only while the copy still has the
// stamp the undo saw.
rtl::TFileOpResult RemoveUnchanged(const std::string& Name, const rtl::TFileStamp& Stamp) {
  if (rtl::StampOf(Name) != Stamp)
    return {rtl::TFileOpStatus::Failed, "it changed since it was copied"};
  return RemoveName(Name);
}

// A rename may cross file systems ("--into"): it goes the way the run went.
rtl::TFileOpResult Forward(const TJournalMove& M, TMoveState State) {
  switch (M.Op) {
  case TJournalOp::Rename:
    return State == TMoveState::HalfMoved ? RemoveCopyOf(M.NewName, M.OldName)
                                          : rtl::MoveFile(M.OldName, M.NewName);
  case TJournalOp::Copy:
    return rtl::CopyFile(M.OldName, M.NewName);
  case TJournalOp::Settle:
    return RemoveCopyOf(M.NewName, M.OldName);
  default:
    return RemoveUnchanged(M.OldName, M.Stamp);
  }
}

rtl::TFileOpResult Backward(const TJournalMove& M, TMoveState State) {
  switch (M.Op) {
  case TJournalOp::Rename:
    return State == TMoveState::HalfMoved ? RemoveCopyOf(M.OldName, M.NewName)
                                          : rtl::MoveFile(M.NewName, M.OldName);
  case TJournalOp::Copy:
    return RemoveCopyOf(M.OldName, M.NewName);
  case TJournalOp::Settle:
    return rtl::CopyFile(M.NewName, M.OldName);
  default:
    return {rtl::TFileOpStatus::Failed, "a removed copy cannot come back"};
  }
}

std::string Why(const TJournalMove& M, const rtl::TFileOpResult& R) {
  const std::string& Name = R.Status == rtl::TFileOpStatus::TargetExists ? M.OldName : M.NewName;
  return rtl::FileAndReason(RelativeName(Name.empty() ? M.OldName : Name),
                            R.Status == rtl::TFileOpStatus::TargetExists ? "the name is taken" : R.Reason);
}

// Carries out the moves not done; false, with Reason, at the first that fails.
bool Finish(TJournalShot& Shot, const std::vector<TMoveState>& States, std::string& Reason) {
  for (size_t I = 0; I < Shot.size(); ++I) {
    if (States[I] == TMoveState::Blocked) {
      Reason = rtl::FileAndReason(RelativeName(Shot[I].NewName), "the name is taken");
      return false;
    }
    if (States[I] != TMoveState::NotDone && States[I] != TMoveState::HalfMoved)
      continue;
    const rtl::TFileOpResult R = Forward(Shot[I], States[I]);
    if (R.Status != rtl::TFileOpStatus::Done) {
      Reason = Why(Shot[I], R);
      return false;
    }
    Shot[I].Done = true;
  }
  return true;
}

// Takes back the moves done or half done, the last first.
bool RollBack(TJournalShot& Shot, const std::vector<TMoveState>& States, std::string& Reason) {
  for (size_t I = Shot.size(); I-- > 0;) {
    const bool Half = !Shot[I].Done && States[I] == TMoveState::HalfMoved;
    if (!Shot[I].Done && !Half)
      continue;
    const rtl::TFileOpResult R = Backward(Shot[I], Half ? TMoveState::HalfMoved : TMoveState::Done);
    if (R.Status != rtl::TFileOpStatus::Done) {
      Reason = Why(Shot[I], R);
      return false;
    }
    Shot[I].Done = false;
  }
  return true;
}

} // namespace

void RepairOnPaper(TJournalShot& Shot, const std::function<void(const TJournalMove&)>& Finish) {
  std::vector<TMoveState> States;
  for (const TJournalMove& M : Shot)
    States.push_back(StateOnDisk(M));
  const auto Has = [&](TMoveState S) { return std::find(States.begin(), States.end(), S) != States.end(); };
  // Finished when its photo moved and nothing stands in the way; else rolled back.
  const bool Forwards =
      (States[0] == TMoveState::Done || States[0] == TMoveState::HalfMoved) && !Has(TMoveState::Blocked);
  for (size_t I = 0; I < Shot.size(); ++I) {
    if (Forwards && (States[I] == TMoveState::NotDone || States[I] == TMoveState::HalfMoved))
      Finish(Shot[I]);
    Shot[I].Done = Forwards && States[I] != TMoveState::Gone;
  }
}

TRepairResult RepairShot(TJournalShot& Shot) {
  std::vector<TMoveState> States;
  for (TJournalMove& M : Shot) {
    States.push_back(StateOnDisk(M));
    M.Done = States.back() == TMoveState::Done;
  }
  const auto Count = [&](TMoveState S) { return std::count(States.begin(), States.end(), S); };
  const auto Started = Count(TMoveState::Done) + Count(TMoveState::HalfMoved);
  const auto Open = Count(TMoveState::NotDone) + Count(TMoveState::Blocked) + Count(TMoveState::HalfMoved);
  if (Started == 0 || Open == 0)
    return {};
  // A removal cannot be taken back: an undo's shot always goes forward.
  const bool Forwards =
      States[0] == TMoveState::Done || States[0] == TMoveState::HalfMoved ||
      std::any_of(Shot.begin(), Shot.end(), [](const TJournalMove& M) { return M.Op == TJournalOp::Remove; });
  TRepairResult R;
  if (Forwards && Finish(Shot, States, R.Reason))
    return {TShotRepair::Finished, {}};
  std::string BackReason;
  if (RollBack(Shot, States, BackReason))
    return {TShotRepair::RolledBack, {}};
  return {TShotRepair::Stuck, R.Reason.empty() ? BackReason : R.Reason + "; " + BackReason};
}

namespace {

void Report(const TJournalShot& Shot, const TRepairResult& R) {
  const std::string Photo = RelativeName(Shot.front().OldName);
  const std::string Split = " that an interrupted run left split";
  switch (R.Repair) {
  case TShotRepair::Finished:
    rtl::WriteLine("Finished the shot of " + Photo + Split);
    break;
  case TShotRepair::RolledBack:
    rtl::WriteLine("Rolled back the shot of " + Photo + Split);
    break;
  case TShotRepair::Stuck:
    ++RunState.Failures;
    rtl::WriteLine("Error, can't finish or roll back the shot of " + Photo + Split + ": " + R.Reason);
    break;
  default:
    break;
  }
}

// A move across file systems writes a copy first: the kill may have left
// it unfinished in the target folder.
void SweepTargets(const TJournalShot& Shot) {
  for (const TJournalMove& M : Shot)
    if (M.Op != TJournalOp::Remove)
      SweepStaleCopies(M.NewName);
}

void RecoverJournal(const std::string& Name) {
  rtl::TAppendFile File;
  std::string Why;
  if (File.Open(Name, Why) != rtl::TAppendFile::TOpen::Opened)
    return; // a run still under way, or no access: not this run's to repair
  std::optional<TJournalRecord> Record = ReadJournal(Name, Why);
  // An empty journal is one a run has just created, or one that never
  // recorded a move.
  if (Record ? !rtl::SameFileName(Record->Start, Settings.StartDir) || Record->Ended : Why.empty())
    return;
  std::string Lines;
  if (!Record) {
    ++RunState.Failures;
    rtl::WriteLine("Error, can't recover the interrupted run of journal " + rtl::FileAndReason(Name, Why));
  } else {
    // A run has at most MaxShotsInFlight shots under way: only those can be split.
    const size_t Count = Record->Shots.size();
    for (size_t Back = std::min(Count, MaxShotsInFlight); Back-- > 0;) {
      TJournalShot& Shot = Record->Shots[Count - 1 - Back];
      // A shot marked done may since have given a name back to a later one.
      if (std::all_of(Shot.begin(), Shot.end(), [](const TJournalMove& M) { return M.Done; }))
        continue;
      Report(Shot, RepairShot(Shot));
      SweepTargets(Shot);
      for (size_t I = 0; I < Shot.size(); ++I)
        if (Shot[I].Done) {
          const std::optional<rtl::TFileId> Made =
              Shot[I].Op == TJournalOp::Remove ? std::nullopt : rtl::IdentityOf(Shot[I].NewName);
          AppendDone(Lines, I, Back, Made ? &*Made : nullptr);
        }
    }
  }
  File.Append(Lines + "end\n", Why);
}

} // namespace

void RecoverInterruptedRuns() {
  for (const std::string& Name : JournalsOf(Settings.StartDir))
    if (!JournalClosed(Name))
      RecoverJournal(Name);
}

} // namespace app
