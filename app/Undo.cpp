// SPDX-License-Identifier: MIT
#include "Undo.h"

#include "FileOps.h"
#include "Journal.h"
#include "JournalStore.h"
#include "ProcessFile.h"
#include "Recovery.h"
#include "RunState.h"
#include "Settings.h"
#include "rtl/Console.h"
#include "rtl/FileIdentity.h"
#include "rtl/FileNames.h"
#include "rtl/FileSystem.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace app {

namespace {

void ReportUndoFailure(const std::string& What, std::string_view Reason) {
  ++RunState.Failures;
  rtl::WriteLine({"Error, can't ", What, ": ", Reason});
}

std::string RenameBackText(const TJournalMove& M) {
  return (M.Op == TJournalOp::Copy ? "copy " : "rename ") + RelativeName(M.OldName) + " back to " +
         RelativeName(M.NewName);
}
std::string RemoveText(const TJournalMove& M) { return "remove the copy " + RelativeName(M.OldName); }

// The move that takes back a done move, with what it may act on: the file
// the run made, and for a copy the original that must still hold its bytes.
struct TReversal {
  TJournalMove Move; // Move.Made: the file the run made, now under Move.OldName
  std::string Original;
};

std::optional<TReversal> Reversal(const TJournalMove& M) {
  if (!M.Done || M.Op == TJournalOp::Remove)
    return std::nullopt;
  TReversal R;
  R.Move.Made = M.Made;
  R.Move.OldName = M.NewName;
  if (M.Op == TJournalOp::Copy) {
    R.Move.Op = TJournalOp::Remove;
    R.Move.Stamp = M.Made ? M.Made->Stamp : M.Stamp;
    R.Original = M.OldName;
  } else {
    // A settled move removed the original: it comes back as a copy of the
    // file that held its bytes, which stays.
    R.Move.Op = M.Op == TJournalOp::Settle ? TJournalOp::Copy : TJournalOp::Rename;
    R.Move.Stamp = M.Made ? M.Made->Stamp : rtl::TFileStamp{};
    R.Move.NewName = M.OldName;
  }
  return R;
}

// Why M.OldName is not the file the run made, or empty when it is: the same
// file, as it was made (a number alone is soon given to a new file).
// Journals of older runs recorded only a copy's original stamp.
std::string NotMade(const TJournalMove& M) {
  if (!M.Made) {
    const bool Unchanged = M.Op != TJournalOp::Remove || rtl::StampOf(M.OldName) == M.Stamp;
    return Unchanged ? std::string() : "it changed since it was copied";
  }
  const std::optional<rtl::TFileId> Now = rtl::IdentityOf(M.OldName);
  const bool Same = Now && Now->Device == M.Made->Device && Now->Number == M.Made->Number;
  if (M.Op == TJournalOp::Remove && Same && Now->Stamp != M.Made->Stamp)
    return "it changed since it was copied";
  if (!Same || Now->Stamp != M.Made->Stamp)
    return "it is not the file this run left there";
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
  // A name a preview's recovery would make exists only in the plan: made
  // from its original just now, there is nothing of it to compare yet.
  if (Settings.DryRun && !rtl::EntryExists(M.OldName))
    return true;
  // Looked at once the move is known to be left: a folder an earlier undo
  // emptied and removed is no link.
  if (!InRunTree(R, Folder)) {
    ReportUndoFailure(What, "a folder on its way is now a link");
    return false;
  }
  if (const std::string Why = NotMade(M); !Why.empty()) {
    ReportUndoFailure(What, Why);
    return false;
  }
  return !Remove || OriginalStays(R, Ops);
}

rtl::TFileOpResult CarryOne(const TJournalMove& R, TFileOps& Ops) {
  switch (R.Op) {
  case TJournalOp::Remove:
    return Ops.Remove(R.OldName);
  case TJournalOp::Copy:
    return Ops.Copy(R.OldName, R.NewName);
  default:
    return Ops.Rename(R.OldName, R.NewName);
  }
}

void Carry(const TJournalMove& R, TFileOps& Ops) {
  const bool Remove = R.Op == TJournalOp::Remove;
  const rtl::TFileOpResult Result = CarryOne(R, Ops);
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
    rtl::WriteLine({RelativeName(R.OldName), " -> ", RelativeName(R.NewName),
                    R.Op == TJournalOp::Copy ? " (a copy: the other stays)" : ""});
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

// A preview meets an interrupted run before the recovery that the real
// undo makes first: the moves that recovery leaves done are what that
// undo takes back.
void AsRecovered(TJournalRecord& R, TFileOps& Ops) {
  const auto Finish = [&](const TJournalMove& M) {
    if (M.Op == TJournalOp::Copy)
      Ops.Copy(M.OldName, M.NewName);
    else
      Ops.Rename(M.OldName, M.NewName);
  };
  const size_t Count = R.Shots.size();
  for (size_t Back = std::min(Count, MaxShotsInFlight); Back-- > 0;)
    if (TJournalShot& Shot = R.Shots[Count - 1 - Back];
        !std::all_of(Shot.begin(), Shot.end(), [](const TJournalMove& M) { return M.Done; }))
      RepairOnPaper(Shot, Finish);
}

// Whether an undo of the start folder takes the run of R: a finished run
// not undone yet; in a preview also an interrupted one, as the real undo
// closes it first.
bool Undoable(const std::optional<TJournalRecord>& R, const std::string& Name) {
  if (!R || R->Undone || R->Kind == TRunKind::Undo || !rtl::SameFileName(R->Start, Settings.StartDir))
    return false;
  // A journal no running process holds is of a run killed before its end.
  return R->Ended || (Settings.DryRun && !rtl::TAppendFile::HeldElsewhere(Name));
}

// The newest run of the start folder that an undo takes, or empty.
std::string LastUndoable() {
  for (const std::string& Name : JournalsOf(Settings.StartDir)) {
    std::string Why;
    if (Undoable(ReadJournal(Name, Why), Name))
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

// The folders the run made go once the undo has emptied them, the
// innermost first; a folder that holds anything else stays.
void RemoveFoldersMade(const TJournalRecord& R) {
  for (auto F = R.Folders.rbegin(); F != R.Folders.rend(); ++F) {
    if (!rtl::NoLinkOnTheWay(R.Folder, *F))
      continue;
    if (Settings.DryRun) {
      if (rtl::EntryExists(*F) && !Settings.Quiet)
        rtl::WriteLine({"Would remove the folder ", RelativeName(*F), " once it is empty"});
    } else if (rtl::RemoveEmptyFolder(*F) && !Settings.Quiet) {
      rtl::WriteLine({"Removed the folder ", RelativeName(*F)});
    }
  }
}

void PrintRestored() {
  std::array<char, 96> Line{};
  std::snprintf(Line.data(), Line.size(), "%8d file(s) %s", static_cast<int>(RunState.FileCount),
                Settings.DryRun ? "would be restored (dry run: nothing was changed)." : "restored.");
  rtl::WriteLine(Line.data());
}

// A journal kept by this user's runs, as opposed to a file from elsewhere.
bool InStateFolder(const std::string& Given) {
  const std::string Name = rtl::FullName(Given);
  const std::string Store = rtl::JoinPath(JournalFolder(), "");
  return Name.size() > Store.size() && rtl::SameFileName(Name.substr(0, Store.size()), Store) &&
         !rtl::HoldsPathSeparator(std::string_view(Name).substr(Store.size()));
}

// The journal an undo takes: named, or the newest of the start folder's.
std::optional<TJournalRecord> ChosenJournal(std::string& Name) {
  Name = Settings.UndoJournal.empty() ? LastUndoable() : NamedJournal(Settings.UndoJournal);
  if (Name.empty()) {
    ReportUndoFailure("undo", "no finished run of " + Settings.StartDir +
                                  " is left to undo (--undo=list shows the runs that can be undone)");
    return std::nullopt;
  }
  std::string Why;
  std::optional<TJournalRecord> Record = ReadJournal(Name, Why);
  if (Record && Record->Kind == TRunKind::Undo)
    Why = "it records an undo";
  else if (Record && !Record->Ended && !Settings.DryRun)
    Why = "its run has not ended; a run in its folder " + Record->Start + " finishes it first";
  else if (Record && !InStateFolder(Name) && !rtl::SameFileName(Record->Start, Settings.StartDir))
    Why = "it is a run of " + Record->Start +
          ", not of this folder (a journal from elsewhere is undone only there)";
  if (!Why.empty() || !Record) {
    ReportUndoFailure("undo the run of journal " + Name, Why);
    return std::nullopt;
  }
  if (!Record->Ended)
    AsRecovered(*Record, RunFileOps());
  return Record;
}

// "20261213T063000.123456789Z-..." as "2026-12-13 06:30:00 UTC".
std::string WhenOf(std::string_view JournalFile) {
  if (JournalFile.size() < 15 || JournalFile[8] != 'T')
    return "?";
  const auto Part = [&](size_t At, size_t Size) { return std::string(JournalFile.substr(At, Size)); };
  return Part(0, 4) + "-" + Part(4, 2) + "-" + Part(6, 2) + " " + Part(9, 2) + ":" + Part(11, 2) + ":" +
         Part(13, 2) + " UTC";
}

size_t MovesDone(const TJournalRecord& R) {
  size_t N = 0;
  for (const TJournalShot& Shot : R.Shots)
    N += static_cast<size_t>(
        std::count_if(Shot.begin(), Shot.end(), [](const TJournalMove& M) { return M.Done; }));
  return N;
}

} // namespace

void ListUndoableRuns() {
  size_t Shown = 0;
  for (const std::string& Name : AllJournals()) {
    std::string Why;
    const std::optional<TJournalRecord> R = ReadJournal(Name, Why);
    if (!R || !R->Ended || R->Undone || R->Kind == TRunKind::Undo)
      continue;
    if (Shown++ == 0)
      rtl::WriteLine("Runs that can be undone, newest first (undo one with --undo=RUN, from any folder):");
    std::string_view File = rtl::ExtractFileName(Name);
    File.remove_suffix(JournalExtension.size());
    std::array<char, 32> Count{};
    std::snprintf(Count.data(), Count.size(), "%8d file(s)", static_cast<int>(MovesDone(*R)));
    rtl::WriteLine({File, "  ", WhenOf(File), "  ", R->Kind == TRunKind::Copy ? "copy  " : "rename",
                    Count.data(), "  ", R->Start});
  }
  if (Shown == 0)
    rtl::WriteLine("No run can be undone.");
}

void RunUndo() {
  if (Settings.UndoJournal == UndoListWord)
    return ListUndoableRuns();
  std::string Name;
  const std::optional<TJournalRecord> Record = ChosenJournal(Name);
  if (!Record)
    return;
  if (!Settings.Quiet)
    rtl::WriteLine((Settings.DryRun ? "Would undo the run of journal " : "Undoing the run of journal ") +
                   Name);
  TFileOps& Ops = RunFileOps();
  for (auto Shot = Record->Shots.rbegin(); Shot != Record->Shots.rend(); ++Shot) {
    StopIfInterrupted();
    UndoShot(*Shot, Record->Folder, Ops);
  }
  RemoveFoldersMade(*Record);
  if (!Settings.DryRun)
    MarkUndone(Name);
  PrintRestored();
}

} // namespace app
