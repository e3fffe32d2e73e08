// SPDX-License-Identifier: MIT
#include "Undo.h"

#include "FileOps.h"
#include "JournalStore.h"
#include "ProcessFile.h"
#include "RunState.h"
#include "Settings.h"
#include "rtl/Console.h"
#include "rtl/FileIdentity.h"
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

// The move that takes back a done move, with what it may act on: the file
// the run made, and for a copy the original that must still hold its bytes.
struct TReversal {
  TJournalMove Move;
  std::optional<rtl::TFileId> Made;
  std::string Original;
};

std::optional<TReversal> Reversal(const TJournalMove& M) {
  if (!M.Done || M.Op == TJournalOp::Remove)
    return std::nullopt;
  if (M.Op == TJournalOp::Copy)
    return TReversal{{TJournalOp::Remove, M.NewName, {}, M.Made ? M.Made->Stamp : M.Stamp, false, M.Made},
                     M.Made,
                     M.OldName};
  return TReversal{{TJournalOp::Rename, M.NewName, M.OldName, {}, false, std::nullopt}, M.Made, {}};
}

// Why Name is not the file the run made, or empty when it is. A renamed
// file is the same file however it was edited since; a copy to remove must
// also be as it was made. Journals of older runs recorded only a copy's
// original stamp.
std::string NotMade(const TReversal& R) {
  const std::optional<rtl::TFileId> Now = rtl::IdentityOf(R.Move.OldName);
  if (!R.Made) {
    const bool Unchanged = R.Move.Op != TJournalOp::Remove || rtl::StampOf(R.Move.OldName) == R.Move.Stamp;
    return Unchanged ? std::string() : "it changed since it was copied";
  }
  if (!Now || Now->Device != R.Made->Device || Now->Number != R.Made->Number)
    return "it is not the file this run made";
  if (R.Move.Op == TJournalOp::Remove && Now->Stamp != R.Made->Stamp)
    return "it changed since it was copied";
  return {};
}

// A walk that stays in the tree the run saw: no folder on the way was
// swapped for a link since.
bool InRunTree(const TReversal& R, const std::string& Folder) {
  for (const std::string* N : {&R.Move.OldName, &R.Move.NewName, &R.Original})
    if (!N->empty() && !rtl::NoLinkOnTheWay(Folder, *N))
      return false;
  return true;
}

// A copy is removed only while its original still holds the same bytes:
// once the card is wiped, the copy is the photo.
bool OriginalStays(const TReversal& R, TFileOps& Ops) {
  if (Ops.Taken(R.Original) && SameBytes(R.Original, R.Move.OldName))
    return true;
  ++RunState.Failures;
  rtl::WriteLine({"Kept the copy ", RelativeName(R.Move.OldName), ": its original ", RelativeName(R.Original),
                  " is gone or changed, and the copy may be the only one left"});
  return false;
}

// Whether R can be carried out; reports why not. A move already taken
// back is passed over without a word.
bool CanUndo(const TReversal& R, const std::string& Folder, TFileOps& Ops) {
  const TJournalMove& M = R.Move;
  const bool Remove = M.Op == TJournalOp::Remove;
  const std::string What = Remove ? RemoveText(M) : RenameBackText(M);
  if (!InRunTree(R, Folder)) {
    ReportUndoFailure(What, "a folder on its way is now a link");
    return false;
  }
  const bool Present = Ops.Taken(M.OldName);
  const bool Back = !Remove && Ops.Taken(M.NewName);
  if (!Present && (Remove || !Back)) {
    if (!Remove)
      ReportUndoFailure(What, "it is gone");
    return false;
  }
  if (Present && Back) {
    ReportUndoFailure(What, "the name is taken");
    return false;
  }
  if (!Present)
    return false;
  if (const std::string Why = NotMade(R); !Why.empty()) {
    ReportUndoFailure(What, Why);
    return false;
  }
  return !Remove || OriginalStays(R, Ops);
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
  if (Settings.Quiet)
    return;
  if (Remove)
    rtl::WriteLine({Settings.DryRun ? "Would remove " : "Removed ", RelativeName(R.OldName)});
  else
    rtl::WriteLine({RelativeName(R.OldName), " -> ", RelativeName(R.NewName)});
}

void UndoShot(const TJournalShot& Shot, const std::string& Folder, TFileOps& Ops) {
  TJournalShot Moves;
  for (const TJournalMove& M : Shot)
    if (std::optional<TReversal> R = Reversal(M); R && CanUndo(*R, Folder, Ops))
      Moves.push_back(std::move(R->Move));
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

// "--undo=FILE": a file, or the name of a journal in the state folder.
std::string JournalNamed(const std::string& File) {
  if (rtl::FileExists(File) || rtl::HoldsPathSeparator(File))
    return File;
  return rtl::JoinPath(JournalFolder(), File);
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
  const std::string Name = Settings.UndoJournal.empty() ? LastUndoable() : JournalNamed(Settings.UndoJournal);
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
    UndoShot(*Shot, Record->Folder, Ops);
  }
  if (!Settings.DryRun)
    MarkUndone(Name);
  PrintRestored();
}

} // namespace app
