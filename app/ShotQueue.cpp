// SPDX-License-Identifier: MIT
#include "ShotQueue.h"

#include "Executor.h"
#include "FileOps.h"
#include "Journal.h"
#include "ProcessFile.h"
#include "Settings.h"
#include "Stamping.h"
#include "TestSeams.h"
#include "rtl/Console.h"
#include "rtl/FileNames.h"
#include "rtl/FileSystem.h"
#include "rtl/TaskPool.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace app {

namespace {

// A rename slower than this crosses a network: a local one, even from a
// cold disk, takes a fraction of it.
constexpr auto SlowRename = std::chrono::microseconds(1500);
// Threads that carry renames out, and rename shots under way at most:
// enough to keep a network store's queue full, far below what the journal
// allows.
constexpr size_t MoveThreads = 16;
constexpr size_t ShotsInFlight = 32;
// Copies written before one flush makes them all durable: a flush costs
// milliseconds whatever it holds. Each copy written holds a file open until
// it is named (rtl::FilesToHold).
constexpr size_t CopyShotsInBatch = 512;
constexpr uint64_t CopyBytesInBatch = uint64_t{256} << 20;
static_assert(ShotsInFlight <= MaxShotsInFlight && CopyShotsInBatch <= MaxShotsInFlight);

// Names a table keeps with how many shots under way hold each.
class TNameCount {
public:
  bool Holds(const std::string& Name) const {
    return !Count.empty() && Count.contains(rtl::FileNameKey(Name));
  }
  void Add(const std::string& Name) { ++Count[rtl::FileNameKey(Name)]; }
  void Drop(const std::string& Name) {
    if (const auto It = Count.find(rtl::FileNameKey(Name)); It != Count.end() && --It->second == 0)
      Count.erase(It);
  }

private:
  std::unordered_map<std::string, uint32_t> Count;
};

// The photo's move, then its companions'.
template <typename TFn> void EachMove(const TStampPlan& Plan, TFn&& Fn) {
  Fn(Plan.Photo);
  for (const TMove& M : Plan.Companions)
    Fn(M);
}

struct TPendingShot {
  std::string FileName;
  TCaptureTime Date;
  TShot Shot;
  TStampPlan Plan;
  int32_t Try = 0;
  TCarried Carried; // a rename's: written by the thread that carries the moves out
  bool Done = false;
  // A copy's members written under no name, photo first; Staged[I] is
  // null where Written[I] did not succeed.
  std::vector<std::unique_ptr<rtl::TStagedCopy>> Staged;
  std::vector<rtl::TFileOpResult> Written;
  bool Flushed = false;
};

class TShotQueue {
public:
  static TShotQueue& Queue() {
    static TShotQueue Q;
    return Q;
  }

  bool Overlapping() const noexcept { return Pool.has_value() && Pool->Running(); }

  void NoteRenameTime(std::chrono::steady_clock::duration Took) {
    SlowInARow = Took >= SlowRename ? SlowInARow + 1 : 0;
    // One slow rename may be a disk waking up.
    if (SlowInARow >= seam::OverlapAfter && !Pool) {
      Pool.emplace(MoveThreads);
      HoldLines();
    }
  }

  // Copies are always batched; renames overlap once they proved slow.
  bool Takes(const TStampPlan& Plan) const noexcept {
    return !Reporting && !Settings.DryRun && (Plan.Copy || Overlapping());
  }

  void HandOn(std::unique_ptr<TPendingShot> P) {
    RethrowHeld();
    TFileOps& Ops = RunFileOps();
    // The moves of a shot whose names renames under way take or leave wait for them.
    if (!P->Plan.Copy && AnyUnderWay(P->Plan))
      Settle();
    Ops.BeginShot(P->Plan.Photo, P->Plan.Companions, P->Plan.Copy);
    Mark(P->Plan, true);
    for (const TMove& M : P->Plan.Companions)
      MemberMoved(M, false); // a scan must not meet it while it moves
    if (P->Plan.Copy)
      return BatchCopy(std::move(P), Ops);
    TPendingShot& Shot = *P;
    {
      const std::lock_guard<std::mutex> Hold(Lock);
      Shots.push_back(std::move(P));
      ++Working;
    }
    Pool->Submit([this, &Shot, &Ops] { CarryOut(Shot, Ops); });
    ReportDone(Shots.size() >= ShotsInFlight, true);
  }

  bool RenameUnderWay(const std::string& Name) const { return Renames.Holds(Name); }
  bool CopyUnderWay(const std::string& Name) const { return Copies.Holds(Name); }

  void Settle() {
    std::unique_lock<std::mutex> Hold(Lock);
    Finished.wait(Hold, [this] { return Working == 0; });
  }

  // With StopOnSignal, an interruption stops the run after the shot
  // reported when it came, as it does a run that goes one shot at a time.
  void SeeThrough(bool StopOnSignal) {
    while (!Reporting && !Shots.empty())
      ReportDone(true, StopOnSignal);
  }

  void RethrowHeld() {
    if (Held)
      std::rethrow_exception(std::exchange(Held, nullptr));
  }

private:
  std::optional<rtl::TTaskPool> Pool;
  std::mutex Lock;
  std::condition_variable Finished;
  size_t Working = 0;                              // renames handed on and not yet done
  std::deque<std::unique_ptr<TPendingShot>> Shots; // handed on, not yet reported, in order
  TNameCount Renames;                              // old and new names of renames under way
  TNameCount Copies;                               // new names of copies under way
  uint64_t BatchBytes = 0;                         // of the copies not yet flushed
  size_t BatchFiles = 0;
  uint32_t SlowInARow = 0;
  bool Reporting = false;
  std::exception_ptr Held;

  // Any other line waits for the lines of the shots under way.
  void HoldLines() {
    rtl::BeforeLine = [] { Queue().GiveOutHeld(); };
  }

  void GiveOutHeld() noexcept {
    try {
      SeeThrough(false);
    } catch (...) {
      Held = std::current_exception();
    }
  }

  void BatchCopy(std::unique_ptr<TPendingShot> P, TFileOps& Ops) {
    HoldLines();
    StageShot(*P, Ops);
    Shots.push_back(std::move(P));
    static const size_t FilesInBatch = rtl::FilesToHold();
    if (Shots.size() >= CopyShotsInBatch || BatchFiles >= FilesInBatch || BatchBytes >= CopyBytesInBatch)
      SeeThrough(true);
  }

  // The photo's copy is written first; its companions' only when it was.
  void StageShot(TPendingShot& P, TFileOps& Ops) {
    EachMove(P.Plan, [&](const TMove& M) {
      std::unique_ptr<rtl::TStagedCopy> Staged;
      const bool PhotoWritten = P.Written.empty() || P.Written.front().Status == rtl::TFileOpStatus::Done;
      rtl::TFileOpResult R;
      try {
        if (PhotoWritten)
          R = Ops.StageCopy(M, Staged);
      } catch (const std::exception& E) {
        R = {rtl::TFileOpStatus::Failed, E.what()};
      }
      if (Staged) {
        BatchBytes += rtl::StagedBytes(*Staged);
        ++BatchFiles;
      }
      P.Staged.push_back(std::move(Staged));
      P.Written.push_back(std::move(R));
    });
    P.Done = true;
  }

  // One flush for every copy written and not yet named.
  void FlushCopies() {
    std::vector<rtl::TStagedCopy*> All;
    std::vector<std::pair<TPendingShot*, size_t>> Where;
    for (const std::unique_ptr<TPendingShot>& P : Shots) {
      P->Flushed = true;
      for (size_t I = 0; I < P->Staged.size(); ++I)
        if (P->Staged[I]) {
          All.push_back(P->Staged[I].get());
          Where.emplace_back(P.get(), I);
        }
    }
    const std::vector<rtl::TFileOpResult> Flushed = RunFileOps().FlushCopies(All);
    for (size_t K = 0; K < Where.size() && K < Flushed.size(); ++K)
      if (Flushed[K].Status != rtl::TFileOpStatus::Done) {
        auto [P, I] = Where[K];
        P->Written[I] = Flushed[K];
        P->Staged[I].reset();
      }
    BatchBytes = 0;
    BatchFiles = 0;
  }

  // Names the copies of a shot, photo first, as the moves of a copy run go.
  TCarried PublishShot(TPendingShot& P) {
    TCarried C;
    size_t I = 0;
    EachMove(P.Plan, [&](const TMove& M) {
      rtl::TFileOpResult R = std::move(P.Written[I]);
      if (I > 0 && C.Photo.Status != rtl::TFileOpStatus::Done)
        return;
      if (R.Status == rtl::TFileOpStatus::Done && P.Staged[I]) {
        rtl::TFileOpResult Named = RunFileOps().PublishCopy(*P.Staged[I], M);
        if (Named.Warning.empty())
          Named.Warning = std::move(R.Warning);
        R = std::move(Named);
      }
      (I++ == 0 ? C.Photo : C.Companions.emplace_back()) = std::move(R);
    });
    return C;
  }

  void CarryOut(TPendingShot& P, TFileOps& Ops) {
    TCarried C;
    try {
      C = CarryMoves(P.Plan, Ops);
    } catch (const std::exception& E) {
      C = {{rtl::TFileOpStatus::Failed, E.what()}, {}};
    }
    const std::lock_guard<std::mutex> Hold(Lock);
    P.Carried = std::move(C);
    P.Done = true;
    --Working;
    Finished.notify_all();
  }

  // Reports the shots at the front that are done; with Wait, the first one
  // at least, flushing the copies when it is one.
  void ReportDone(bool Wait, bool StopOnSignal) {
    if (Reporting)
      return;
    Reporting = true;
    struct TLeave {
      bool& Flag;
      ~TLeave() { Flag = false; }
    } Leave{Reporting};
    while (std::unique_ptr<TPendingShot> P = Front(Wait)) {
      Report(*P);
      Wait = false;
      if (StopOnSignal)
        StopIfInterrupted();
    }
  }

  std::unique_ptr<TPendingShot> Front(bool Wait) {
    if (Shots.empty())
      return nullptr;
    if (Shots.front()->Plan.Copy && !Shots.front()->Flushed) {
      if (!Wait)
        return nullptr;
      FlushCopies();
    }
    std::unique_lock<std::mutex> Hold(Lock);
    if (Wait)
      Finished.wait(Hold, [this] { return Shots.front()->Done; });
    if (!Shots.front()->Done)
      return nullptr;
    std::unique_ptr<TPendingShot> P = std::move(Shots.front());
    Shots.pop_front();
    return P;
  }

  void Report(TPendingShot& P) {
    Mark(P.Plan, false);
    if (P.Plan.Copy)
      P.Carried = PublishShot(P);
    const TOutcome Outcome = RecordMoves(P.Plan, P.Carried, RunFileOps());
    if (!Settled(P.Plan, Outcome, P.Try))
      StampFrom(P.FileName, P.Date, P.Shot, P.Try + 1);
  }

  bool AnyUnderWay(const TStampPlan& Plan) const {
    bool Any = false;
    EachMove(Plan,
             [&](const TMove& M) { Any = Any || Renames.Holds(M.OldName) || Renames.Holds(M.NewName); });
    return Any;
  }

  void Mark(const TStampPlan& Plan, bool UnderWay) {
    EachMove(Plan, [&](const TMove& M) {
      if (Plan.Copy) {
        UnderWay ? Copies.Add(M.NewName) : Copies.Drop(M.NewName);
        return;
      }
      for (const std::string* Name : {&M.OldName, &M.NewName})
        UnderWay ? Renames.Add(*Name) : Renames.Drop(*Name);
    });
  }
};

} // namespace

bool HandOn(const std::string& FileName, const TCaptureTime& Date, const TShot& Shot, const TStampPlan& Plan,
            int32_t Try) {
  TShotQueue& Q = TShotQueue::Queue();
  if (seam::OverlapAfter == 0)
    Q.NoteRenameTime(std::chrono::steady_clock::duration::zero());
  if (!Q.Takes(Plan))
    return false;
  Q.HandOn(std::make_unique<TPendingShot>(
      TPendingShot{FileName, Date, Shot, Plan, Try, {}, false, {}, {}, false}));
  return true;
}

void NoteRenameTime(std::chrono::steady_clock::duration Took) { TShotQueue::Queue().NoteRenameTime(Took); }

bool NameUnderWay(const std::string& Name) { return TShotQueue::Queue().RenameUnderWay(Name); }

bool CopyUnderWay(const std::string& Name) { return TShotQueue::Queue().CopyUnderWay(Name); }

void SettleShots() { TShotQueue::Queue().Settle(); }

void SeeShotsThrough() {
  TShotQueue& Q = TShotQueue::Queue();
  Q.RethrowHeld();
  Q.SeeThrough(true);
}

void FinishShots() noexcept {
  TShotQueue& Q = TShotQueue::Queue();
  try {
    Q.SeeThrough(false);
  } catch (...) {
    // The run is over: what stopped it was reported already.
  }
}

} // namespace app
