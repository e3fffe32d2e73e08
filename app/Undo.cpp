// SPDX-License-Identifier: MIT
#include "Undo.h"

#include "FileOps.h"
#include "JournalStore.h"
#include "ProcessFile.h"
#include "RunState.h"
#include "Settings.h"
#include "rtl/Console.h"
#include "rtl/FileNames.h"
#include "rtl/FileSystem.h"

#include <array>
#include <cstdio>

namespace app {

namespace {

void ReportUndoFailure(const std::string& What, std::string_view Reason) {
  ++RunState.Failures;
  rtl::WriteLine({"Error, can't ", What, ": ", Reason});
}

std::string RenameBackText(const TJournalMove& M) {
  return "rename " + RelativeName(M.OldName) + " back to " + RelativeName(M.NewName);
}
std::string RemoveText(const TJournalMove& M) { return "remove the copy " + RelativeName(M.OldName); }

// The move that takes back M, or nothing when it needs none.
std::optional<TJournalMove> Reversal(const TJournalMove& M) {
  if (!M.Done || M.Op == TJournalOp::Remove)
    return std::nullopt;
  if (M.Op == TJournalOp::Copy)
    return TJournalMove{TJournalOp::Remove, M.NewName, {}, M.Stamp, false};
  return TJournalMove{TJournalOp::Rename, M.NewName, M.OldName, {}, false};
}

// Whether R can be carried out; reports why not. A move already taken
// back is passed over without a word.
bool CanUndo(const TJournalMove& R, TFileOps& Ops) {
  const bool Present = Ops.Taken(R.OldName);
  if (R.Op == TJournalOp::Remove) {
    if (Present && rtl::StampOf(R.OldName) != R.Stamp)
      ReportUndoFailure(RemoveText(R), "it changed since it was copied");
    return Present && rtl::StampOf(R.OldName) == R.Stamp;
  }
  const bool Back = Ops.Taken(R.NewName);
  if (!Present && !Back)
    ReportUndoFailure(RenameBackText(R), "it is gone");
  else if (Present && Back)
    ReportUndoFailure(RenameBackText(R), "the name is taken");
  return Present && !Back;
}

void Carry(const TJournalMove& R, TFileOps& Ops) {
  const bool Remove = R.Op == TJournalOp::Remove;
  const rtl::TFileOpResult Result = Remove ? Ops.Remove(R.OldName) : Ops.Rename(R.OldName, R.NewName);
  if (Result.Status != rtl::TFileOpStatus::Done) {
    const bool Taken = Result.Status == rtl::TFileOpStatus::TargetExists;
    ReportUndoFailure(Remove ? RemoveText(R) : RenameBackText(R),
                      Taken ? "the name is taken" : Result.Reason);
    return;
  }
  ++RunState.FileCount;
  if (Remove)
    rtl::WriteLine({"Removed ", RelativeName(R.OldName)});
  else
    rtl::WriteLine({RelativeName(R.OldName), " -> ", RelativeName(R.NewName)});
}

void UndoShot(const TJournalShot& Shot, TFileOps& Ops) {
  TJournalShot Moves;
  for (const TJournalMove& M : Shot)
    if (std::optional<TJournalMove> R = Reversal(M); R && CanUndo(*R, Ops))
      Moves.push_back(std::move(*R));
  if (Moves.empty())
    return;
  Ops.BeginUndoShot(Moves);
  for (const TJournalMove& R : Moves)
    Carry(R, Ops);
}

// The newest finished run of the start folder that is not undone yet.
std::string LastUndoable() {
  for (const std::string& Name : JournalsOf(Settings.StartDir)) {
    std::string Why;
    const std::optional<TJournalRecord> R = ReadJournal(Name, Why);
    if (R && R->Ended && !R->Undone && R->Kind != TRunKind::Undo &&
        rtl::SameFileName(R->Start, Settings.StartDir))
      return Name;
  }
  return {};
}

void MarkUndone(const std::string& Name) {
  rtl::TAppendFile File;
  std::string Reason;
  if (File.Open(Name, Reason) != rtl::TAppendFile::TOpen::Opened || !File.Append("undone\n", Reason))
    ReportUndoFailure("mark the journal " + Name + " undone", Reason);
}

void PrintRestored() {
  std::array<char, 96> Line{};
  std::snprintf(Line.data(), Line.size(), "%8d file(s) %s", static_cast<int>(RunState.FileCount),
                Settings.DryRun ? "would be restored (dry run: nothing was changed)." : "restored.");
  rtl::WriteLine(Line.data());
}

} // namespace

void RunUndo() {
  const std::string Name = Settings.UndoJournal.empty() ? LastUndoable() : NamedJournal(Settings.UndoJournal);
  if (Name.empty()) {
    ReportUndoFailure("undo", "no finished run of this folder is left to undo");
    return;
  }
  std::string Why;
  const std::optional<TJournalRecord> Record = ReadJournal(Name, Why);
  if (!Record || Record->Kind == TRunKind::Undo) {
    ReportUndoFailure("undo the run of journal " + Name, Record ? "it records an undo" : Why);
    return;
  }
  rtl::WriteLine("Undoing the run of journal " + Name);
  TFileOps& Ops = RunFileOps();
  for (auto Shot = Record->Shots.rbegin(); Shot != Record->Shots.rend(); ++Shot) {
    StopIfInterrupted();
    UndoShot(*Shot, Ops);
  }
  if (!Settings.DryRun)
    MarkUndone(Name);
  PrintRestored();
}

} // namespace app
