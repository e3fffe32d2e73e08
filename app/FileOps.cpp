// SPDX-License-Identifier: MIT
#include "FileOps.h"

#include "FolderNotes.h"
#include "Journal.h"
#include "Recovery.h"
#include "RunState.h"
#include "Settings.h"
#include "ShotQueue.h"
#include "rtl/Exceptions.h"
#include "rtl/FileNames.h"
#include "rtl/FileStream.h"
#include "rtl/StateFiles.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace app {

namespace {

bool CompareBytes(const std::string& A, const std::string& B) {
  constexpr int32_t Chunk = 64 * 1024;
  rtl::TFileStream SA(A, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  rtl::TFileStream SB(B, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  std::vector<uint8_t> BufA(Chunk);
  std::vector<uint8_t> BufB(Chunk);
  for (int64_t At = 0;;) {
    const int32_t GotA = SA.ReadAt(At, BufA.data(), Chunk);
    const int32_t GotB = SB.ReadAt(At, BufB.data(), Chunk);
    if (GotA != GotB || !std::equal(BufA.begin(), BufA.begin() + GotA, BufB.begin()))
      return false;
    if (GotA == 0)
      return true;
    At += GotA;
  }
}

// What both kinds of run know of names: the disk, and what the run's record
// says it has taken, freed or created.
class TRecordedNames : public TFileOps {
public:
  bool Taken(const std::string& Name) override {
    if (const TNameRecord::TPlanned* P = Planned(Name))
      return P->Taken;
    return rtl::EntryExists(Name);
  }

  bool CopiedBefore(const std::string& File, const std::string& Name) override {
    // Two files with the same bytes copied in one run each get their own copy.
    const TNameRecord::TPlanned* P = Planned(Name);
    if (!Taken(Name) || (P != nullptr && P->Taken) || Names().Created.contains(rtl::FileNameKey(Name)))
      return false;
    try {
      return CompareBytes(Holder(File), Holder(Name));
    } catch (const rtl::Exception&) {
      return false;
    }
  }

  bool SameFolder(const std::string& A, const std::string& B) override { return rtl::SameEntry(A, B); }

protected:
  static TNameRecord& Names() { return RunState.Names; }

  static const TNameRecord::TPlanned* Planned(const std::string& Name) {
    if (Names().Planned.empty())
      return nullptr;
    const auto It = Names().Planned.find(rtl::FileNameKey(Name));
    return It == Names().Planned.end() ? nullptr : &It->second;
  }

  // Where the bytes that Name would hold lie on disk now.
  static std::string Holder(const std::string& Name) {
    const TNameRecord::TPlanned* P = Planned(Name);
    return P != nullptr && P->Taken ? P->Holder : Name;
  }
};

// The folder part of Name, without its last separator unless it is a root.
std::string FolderPart(std::string_view Name) {
  std::string Dir(rtl::ExtractFilePath(Name));
  if (Dir.size() > rtl::RootOf(Dir).size() && Dir.back() == rtl::PathDelim)
    Dir.pop_back();
  return Dir;
}

// The folders missing on the way to Dir, the outermost first.
std::vector<std::string> MissingFolders(std::string Dir) {
  std::vector<std::string> R;
  while (!Dir.empty() && !rtl::EntryExists(Dir)) {
    R.push_back(Dir);
    std::string Parent = FolderPart(Dir);
    if (Parent.size() >= Dir.size())
      break;
    Dir = std::move(Parent);
  }
  std::reverse(R.begin(), R.end());
  return R;
}

// A run "--into" another folder makes its folders as it goes; Made hears
// of those it is about to make.
template <typename TFn> rtl::TFileOpResult MakeFoldersFor(const std::string& NewName, TFn&& Made) {
  if (Settings.IntoTokens.empty())
    return {};
  const std::string Dir = FolderPart(NewName);
  const std::vector<std::string> Missing = MissingFolders(Dir);
  if (Missing.empty())
    return {};
  Made(Missing);
  std::string Reason;
  if (rtl::MakeFolders(Dir, Reason))
    return {};
  return {rtl::TFileOpStatus::Failed, Reason};
}

// The original of a move whose target already holds its bytes goes; the
// bytes are compared again, as the plan is a while old.
rtl::TFileOpResult RemoveSettled(const TMove& Move) {
  if (!SameBytes(Move.OldName, Move.NewName))
    return {rtl::TFileOpStatus::TargetExists, {}};
  return RemoveName(Move.OldName);
}

// Keeps the journal (Journal.h) unless the run was told not to.
class TRealFileOps final : public TRecordedNames {
public:
  bool Taken(const std::string& Name) override {
    // A copy under way holds its name; a name a rename under way leaves or
    // takes is told once it is done.
    if (CopyUnderWay(Name))
      return true;
    if (NameUnderWay(Name))
      SettleShots();
    return TRecordedNames::Taken(Name);
  }
  bool CopiedBefore(const std::string& File, const std::string& Name) override {
    // The run that made the copy may have been killed with another under way.
    SweepStaleCopies(Name);
    return !CopyUnderWay(Name) && TRecordedNames::CopiedBefore(File, Name);
  }
  rtl::TFileOpResult StageCopy(const TMove& Move, std::unique_ptr<rtl::TStagedCopy>& Staged) override {
    rtl::TFileOpResult R = Prepare(Move);
    return R.Status == rtl::TFileOpStatus::Done ? rtl::StageCopy(Move.OldName, Move.NewName, Staged) : R;
  }
  std::vector<rtl::TFileOpResult> FlushCopies(const std::vector<rtl::TStagedCopy*>& Copies) override {
    return rtl::FlushStaged(Copies);
  }
  rtl::TFileOpResult PublishCopy(rtl::TStagedCopy& Staged, const TMove& Move) override {
    if (Journal)
      Journal->WriteHeld(); // no copy is named before its shot is on record
    return rtl::PublishStaged(Staged, Move.NewName);
  }
  rtl::TFileOpResult Rename(const std::string& OldName, const std::string& NewName) override {
    return InSteps({OldName, NewName}, false);
  }
  rtl::TFileOpResult Copy(const std::string& OldName, const std::string& NewName) override {
    return InSteps({OldName, NewName}, true);
  }
  rtl::TFileOpResult Prepare(const TMove& Move) override {
    rtl::TFileOpResult R = MakeFoldersFor(Move.NewName, [this](const std::vector<std::string>& Folders) {
      if (Journal)
        Journal->MakingFolders(Folders);
    });
    // A move across file systems copies too, and may have left one unfinished.
    if (R.Status == rtl::TFileOpStatus::Done && (Settings.CopyMode || !Settings.IntoTokens.empty()))
      SweepStaleCopies(Move.NewName);
    return R;
  }
  rtl::TFileOpResult Carry(const TMove& Move, bool Copy) override {
    if (Move.Settled)
      return RemoveSettled(Move);
    return Copy ? rtl::CopyFile(Move.OldName, Move.NewName) : rtl::MoveFile(Move.OldName, Move.NewName);
  }
  void Record(const TMove& Move, bool Copy, const rtl::TFileOpResult& R) override {
    if (R.Status != rtl::TFileOpStatus::Done)
      return;
    if (Copy || !Settings.IntoTokens.empty())
      Names().Created.insert(rtl::FileNameKey(Move.NewName));
    if (Journal)
      Journal->Carried(Move.OldName, Move.NewName);
  }
  rtl::TFileOpResult Remove(const std::string& Name) override {
    const rtl::TFileOpResult R = RemoveName(Name);
    Record({Name, {}}, false, R);
    return R;
  }
  void BeginRun() override {
    if (Settings.UseJournal && !Settings.InfoMode)
      RecoverInterruptedRuns();
  }
  void BeginShot(const TMove& Photo, const std::vector<TMove>& Companions, bool Copy) override {
    if (TJournal* J = RunJournal())
      J->BeginShot(Photo, Companions, Copy);
  }
  void BeginUndoShot(const TJournalShot& Moves) override {
    if (TJournal* J = RunJournal())
      J->BeginShot(Moves);
  }
  void EndRun() override {
    FinishShots();
    if (Journal)
      Journal->End();
    Journal.reset();
  }

private:
  std::optional<TJournal> Journal;

  TJournal* RunJournal() {
    if (!Settings.UseJournal)
      return nullptr;
    if (!Journal) {
      Journal.emplace(Settings.Undo ? TRunKind::Undo : Settings.CopyMode ? TRunKind::Copy : TRunKind::Rename);
      Journal->BeforeSwitch = [] { FinishShots(); };
    }
    return &*Journal;
  }

  rtl::TFileOpResult InSteps(const TMove& Move, bool Copy) {
    rtl::TFileOpResult R = Prepare(Move);
    if (R.Status != rtl::TFileOpStatus::Done)
      return R;
    if (Copy && Journal)
      Journal->WriteHeld();
    R = Carry(Move, Copy);
    Record(Move, Copy, R);
    return R;
  }
};

// A dry run reports what the real run would meet where it can be told
// beforehand, and records the rest.
class TDryRunFileOps final : public TRecordedNames {
public:
  rtl::TFileOpResult Rename(const std::string& OldName, const std::string& NewName) override {
    rtl::TFileOpResult R = rtl::ForeseeNewName(NewName);
    if (R.Status != rtl::TFileOpStatus::Done)
      return R;
    std::string Bytes = Holder(OldName);
    Names().Planned[rtl::FileNameKey(OldName)] = TNameRecord::TPlanned{};
    Names().Planned[rtl::FileNameKey(NewName)] = TNameRecord::TPlanned{true, std::move(Bytes)};
    return R;
  }
  rtl::TFileOpResult Copy(const std::string& OldName, const std::string& NewName) override {
    rtl::TFileOpResult R = rtl::ForeseeNewName(NewName);
    if (R.Status == rtl::TFileOpStatus::Done)
      Names().Planned[rtl::FileNameKey(NewName)] = TNameRecord::TPlanned{true, Holder(OldName)};
    return R;
  }
  rtl::TFileOpResult Remove(const std::string& Name) override {
    Names().Planned[rtl::FileNameKey(Name)] = TNameRecord::TPlanned{};
    return {};
  }
};

} // namespace

rtl::TFileOpResult RemoveName(const std::string& Name) {
  rtl::TFileOpResult R;
  if (!rtl::RemoveFile(Name, R.Reason))
    R.Status = rtl::TFileOpStatus::Failed;
  return R;
}

bool SameBytes(const std::string& A, const std::string& B) noexcept {
  try {
    return CompareBytes(A, B);
  } catch (...) {
    return false;
  }
}

TFileOps& RunFileOps() {
  static TRealFileOps Real;
  static TDryRunFileOps DryRun;
  return Settings.DryRun ? static_cast<TFileOps&>(DryRun) : Real;
}

} // namespace app
