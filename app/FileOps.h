// SPDX-License-Identifier: MIT
// The one place a run touches the disk. A real run renames and copies; a
// dry run records what it would do, so that each later file sees the names
// earlier ones would have taken or freed. Planning asks the same object
// which names are taken.
#pragma once

#include "JournalText.h"
#include "rtl/FileSystem.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace app {

// One file's move to a new name: renamed, or copied with CopyMode.
struct TMove {
  std::string OldName, NewName;
  // A file the run selected itself, printed and counted like the photo; a
  // companion that only follows it is not.
  bool Selected = false;
  // NewName already holds the file's bytes (an earlier move across file
  // systems stopped before it removed the original): the move only
  // removes OldName, once its bytes are checked again.
  bool Settled = false;
};

// The names a run has taken and freed so far, keyed by rtl::FileNameKey so
// that names the file system takes for one are one.
struct TNameRecord {
  struct TPlanned {
    bool Taken = false;
    std::string Holder; // the file on disk whose bytes the name would hold
  };
  // A dry run's renames and copies.
  std::unordered_map<std::string, TPlanned> Planned;
  // A real run's copies, and its moves into other folders. Only those are
  // looked up again (CopiedBefore), so renames in place are not recorded:
  // the record would grow with every file.
  std::unordered_set<std::string> Created;
};

class TFileOps {
public:
  virtual ~TFileOps() = default;
  // Whether an entry of that name exists, or would exist at this point of a dry run.
  virtual bool Taken(const std::string& Name) = 0;
  // Whether the entry Name, there before this run, holds the same bytes as
  // File: an earlier run copied File there. False when either cannot be read.
  virtual bool CopiedBefore(const std::string& File, const std::string& Name) = 0;
  // Whether two names lead to the same existing folder.
  virtual bool SameFolder(const std::string& A, const std::string& B) = 0;
  // Renames (into another folder too) or copies; never replaces an
  // existing entry. The folders of NewName are made as needed.
  virtual rtl::TFileOpResult Rename(const std::string& OldName, const std::string& NewName) = 0;
  virtual rtl::TFileOpResult Copy(const std::string& OldName, const std::string& NewName) = 0;
  // A move in three steps, for a run whose shots' moves overlap: Prepare
  // on the run's thread (the folders a move needs), Carry on any thread
  // (the move itself, which must touch nothing else the run keeps), Record
  // on the run's thread again, in the order of the shots (the journal).
  // Rename and Copy are the three in a row.
  virtual rtl::TFileOpResult Prepare(const TMove& /*Move*/) { return {}; }
  virtual rtl::TFileOpResult Carry(const TMove& Move, bool Copy) {
    return Copy ? this->Copy(Move.OldName, Move.NewName) : Rename(Move.OldName, Move.NewName);
  }
  virtual void Record(const TMove& /*Move*/, bool /*Copy*/, const rtl::TFileOpResult& /*Result*/) {}
  // A copy in three steps, so that a run flushes many copies to disk at
  // once: StageCopy writes it under no name (the folders made first),
  // FlushCopies makes a batch durable, PublishCopy gives one its name and
  // never replaces; then Record as for any move.
  virtual rtl::TFileOpResult StageCopy(const TMove& /*Move*/, std::unique_ptr<rtl::TStagedCopy>& /*Staged*/) {
    return {rtl::TFileOpStatus::Failed, "no staged copies here"};
  }
  virtual std::vector<rtl::TFileOpResult> FlushCopies(const std::vector<rtl::TStagedCopy*>& Copies) {
    return std::vector<rtl::TFileOpResult>(Copies.size());
  }
  virtual rtl::TFileOpResult PublishCopy(rtl::TStagedCopy& /*Staged*/, const TMove& /*Move*/) {
    return {rtl::TFileOpStatus::Failed, "no staged copies here"};
  }
  // Removes a copy an undone run made. Only undo removes: operations that
  // never undo need not say how.
  virtual rtl::TFileOpResult Remove(const std::string& /*Name*/) {
    return {rtl::TFileOpStatus::Failed, "no removal here"};
  }
  // Before a run's first file: a real run finishes or rolls back the shot
  // a killed run of its folder left split (Recovery.h).
  virtual void BeginRun() {}
  // A shot's moves are about to be carried out, the photo's first, then
  // its companions', all renames or all copies: a record of the run takes
  // them down before any of them happens.
  virtual void BeginShot(const TMove& /*Photo*/, const std::vector<TMove>& /*Companions*/, bool /*Copy*/) {}
  // The same for the moves that undo one shot of an earlier run.
  virtual void BeginUndoShot(const TJournalShot& /*Moves*/) {}
  // The run has ended, normally or stopped by a signal between files.
  virtual void EndRun() {}
};

// Removes the file Name, as a move's result.
rtl::TFileOpResult RemoveName(const std::string& Name);

// Whether the files A and B both exist and hold the same bytes.
bool SameBytes(const std::string& A, const std::string& B) noexcept;

// The operations of this run: real, or with DryRun a record of them. Both
// keep their record in the run state.
TFileOps& RunFileOps();

} // namespace app
