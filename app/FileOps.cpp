// SPDX-License-Identifier: MIT
#include "FileOps.h"

#include "FolderNotes.h"
#include "Journal.h"
#include "Recovery.h"
#include "RunState.h"
#include "Settings.h"
#include "rtl/Exceptions.h"
#include "rtl/FileNames.h"
#include "rtl/FileStream.h"
#include "rtl/StateFiles.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace app {

namespace {

bool SameBytes(const std::string& A, const std::string& B) {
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
    if (!Taken(Name) || (P != nullptr && P->Taken) || Record().Created.contains(rtl::FileNameKey(Name)))
      return false;
    try {
      return SameBytes(Holder(File), Holder(Name));
    } catch (const rtl::Exception&) {
      return false;
    }
  }

  bool SameFolder(const std::string& A, const std::string& B) override { return rtl::SameEntry(A, B); }

protected:
  static TNameRecord& Record() { return RunState.Names; }

  static const TNameRecord::TPlanned* Planned(const std::string& Name) {
    if (Record().Planned.empty())
      return nullptr;
    const auto It = Record().Planned.find(rtl::FileNameKey(Name));
    return It == Record().Planned.end() ? nullptr : &It->second;
  }

  // Where the bytes that Name would hold lie on disk now.
  static std::string Holder(const std::string& Name) {
    const TNameRecord::TPlanned* P = Planned(Name);
    return P != nullptr && P->Taken ? P->Holder : Name;
  }
};

// A run "--into" another folder makes its folders as it goes.
rtl::TFileOpResult MakeFoldersFor(const std::string& NewName) {
  std::string Reason;
  if (Settings.IntoTokens.empty() || rtl::MakeFolders(std::string(rtl::ExtractFilePath(NewName)), Reason))
    return {};
  return {rtl::TFileOpStatus::Failed, Reason};
}

// Keeps the journal (Journal.h) unless the run was told not to.
class TRealFileOps final : public TRecordedNames {
public:
  rtl::TFileOpResult Rename(const std::string& OldName, const std::string& NewName) override {
    if (rtl::TFileOpResult R = MakeFoldersFor(NewName); R.Status != rtl::TFileOpStatus::Done)
      return R;
    return Journaled(OldName, rtl::MoveFile(OldName, NewName));
  }
  rtl::TFileOpResult Copy(const std::string& OldName, const std::string& NewName) override {
    if (rtl::TFileOpResult R = MakeFoldersFor(NewName); R.Status != rtl::TFileOpStatus::Done)
      return R;
    SweepStaleCopies(NewName);
    rtl::TFileOpResult R = rtl::CopyFile(OldName, NewName);
    if (R.Status == rtl::TFileOpStatus::Done)
      Record().Created.insert(rtl::FileNameKey(NewName));
    return Journaled(OldName, std::move(R));
  }
  rtl::TFileOpResult Remove(const std::string& Name) override {
    rtl::TFileOpResult R;
    if (!rtl::RemoveFile(Name, R.Reason))
      R.Status = rtl::TFileOpStatus::Failed;
    return Journaled(Name, std::move(R));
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
    if (Journal)
      Journal->End();
    Journal.reset();
  }

private:
  std::optional<TJournal> Journal;

  TJournal* RunJournal() {
    if (!Settings.UseJournal)
      return nullptr;
    if (!Journal)
      Journal.emplace(Settings.Undo ? TRunKind::Undo : Settings.CopyMode ? TRunKind::Copy : TRunKind::Rename);
    return &*Journal;
  }

  rtl::TFileOpResult Journaled(const std::string& OldName, rtl::TFileOpResult R) {
    if (R.Status == rtl::TFileOpStatus::Done && Journal)
      Journal->Carried(OldName);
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
    Record().Planned[rtl::FileNameKey(OldName)] = TNameRecord::TPlanned{};
    Record().Planned[rtl::FileNameKey(NewName)] = TNameRecord::TPlanned{true, std::move(Bytes)};
    return R;
  }
  rtl::TFileOpResult Copy(const std::string& OldName, const std::string& NewName) override {
    rtl::TFileOpResult R = rtl::ForeseeNewName(NewName);
    if (R.Status == rtl::TFileOpStatus::Done)
      Record().Planned[rtl::FileNameKey(NewName)] = TNameRecord::TPlanned{true, Holder(OldName)};
    return R;
  }
  rtl::TFileOpResult Remove(const std::string& Name) override {
    Record().Planned[rtl::FileNameKey(Name)] = TNameRecord::TPlanned{};
    return {};
  }
};

} // namespace

TFileOps& RunFileOps() {
  static TRealFileOps Real;
  static TDryRunFileOps DryRun;
  return Settings.DryRun ? static_cast<TFileOps&>(DryRun) : Real;
}

} // namespace app
