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
// Threads that carry moves out, and shots under way at most: enough to
// keep a network store's queue full, far below what the journal allows.
constexpr size_t MoveThreads = 16;
constexpr size_t ShotsInFlight = 32;
static_assert(ShotsInFlight <= MaxShotsInFlight);

struct TPendingShot {
  std::string FileName;
  TCaptureTime Date;
  TShot Shot;
  TStampPlan Plan;
  int32_t Try = 0;
  TCarried Carried; // written by the thread that carries the moves out
  bool Done = false;
};

class TShotQueue {
public:
  static TShotQueue& Queue();

  bool Overlapping() const noexcept { return Pool.has_value() && Pool->Running(); }

  void NoteRenameTime(std::chrono::steady_clock::duration Took) {
    SlowInARow = Took >= SlowRename ? SlowInARow + 1 : 0;
    // One slow rename may be a disk waking up.
    if (SlowInARow >= seam::OverlapAfter && !Pool)
      Start();
  }

  bool HandOn(std::unique_ptr<TPendingShot> P) {
    if (!Overlapping() || Reporting || P->Plan.Copy || Settings.DryRun)
      return false;
    RethrowHeld();
    TFileOps& Ops = RunFileOps();
    // The moves of a shot whose names others under way take or leave wait for them.
    if (AnyUnderWay(P->Plan))
      Settle();
    Ops.BeginShot(P->Plan.Photo, P->Plan.Companions, P->Plan.Copy);
    MarkUnderWay(P->Plan, +1);
    for (const TMove& M : P->Plan.Companions)
      MemberMoved(M, false); // a scan must not meet it while it moves
    TPendingShot& Shot = *P;
    {
      const std::lock_guard<std::mutex> Hold(Lock);
      Shots.push_back(std::move(P));
      ++Working;
    }
    Pool->Submit([this, &Shot, &Ops] { CarryOut(Shot, Ops); });
    ReportDone(Shots.size() >= ShotsInFlight);
    return true;
  }

  bool UnderWay(const std::string& Name) const {
    return !Names.empty() && Names.contains(rtl::FileNameKey(Name));
  }

  void Settle() {
    std::unique_lock<std::mutex> Hold(Lock);
    Finished.wait(Hold, [this] { return Working == 0; });
  }

  // Reports the shots at the front that are done; with Wait, every one.
  void ReportDone(bool WaitForFront) {
    if (Reporting)
      return;
    Reporting = true;
    struct TLeave {
      bool& Flag;
      ~TLeave() { Flag = false; }
    } Leave{Reporting};
    while (std::unique_ptr<TPendingShot> P = Front(WaitForFront)) {
      Report(*P);
      WaitForFront = false;
    }
  }

  void SeeThrough() {
    while (!Reporting && !Shots.empty())
      ReportDone(true);
  }

  // Called before any other line: the lines of the shots under way come first.
  void GiveOutHeld() noexcept {
    try {
      SeeThrough();
    } catch (...) {
      Held = std::current_exception();
    }
  }

  void RethrowHeld() {
    if (Held)
      std::rethrow_exception(std::exchange(Held, nullptr));
  }

private:
  std::optional<rtl::TTaskPool> Pool;
  std::mutex Lock;
  std::condition_variable Finished;
  size_t Working = 0;                              // shots handed on and not yet done
  std::deque<std::unique_ptr<TPendingShot>> Shots; // handed on, not yet reported, in order
  std::unordered_map<std::string, uint32_t> Names; // their old and new names
  uint32_t SlowInARow = 0;
  bool Reporting = false;
  std::exception_ptr Held;

  void Start() {
    Pool.emplace(MoveThreads);
    rtl::BeforeLine = [] { Queue().GiveOutHeld(); };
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

  std::unique_ptr<TPendingShot> Front(bool Wait) {
    std::unique_lock<std::mutex> Hold(Lock);
    if (Shots.empty())
      return nullptr;
    if (Wait)
      Finished.wait(Hold, [this] { return Shots.front()->Done; });
    if (!Shots.front()->Done)
      return nullptr;
    std::unique_ptr<TPendingShot> P = std::move(Shots.front());
    Shots.pop_front();
    return P;
  }

  void Report(TPendingShot& P) {
    MarkUnderWay(P.Plan, -1);
    const TOutcome Outcome = RecordMoves(P.Plan, P.Carried, RunFileOps());
    if (!Settled(P.Plan, Outcome, P.Try))
      StampFrom(P.FileName, P.Date, P.Shot, P.Try + 1);
  }

  bool AnyUnderWay(const TStampPlan& Plan) const {
    if (Names.empty())
      return false;
    bool Any = UnderWay(Plan.Photo.OldName) || UnderWay(Plan.Photo.NewName);
    for (const TMove& M : Plan.Companions)
      Any = Any || UnderWay(M.OldName) || UnderWay(M.NewName);
    return Any;
  }

  void MarkUnderWay(const TStampPlan& Plan, int Step) {
    const auto Mark = [&](const std::string& Name) {
      const std::string Key = rtl::FileNameKey(Name);
      if (Step > 0)
        ++Names[Key];
      else if (const auto It = Names.find(Key); It != Names.end() && --It->second == 0)
        Names.erase(It);
    };
    Mark(Plan.Photo.OldName);
    Mark(Plan.Photo.NewName);
    for (const TMove& M : Plan.Companions) {
      Mark(M.OldName);
      Mark(M.NewName);
    }
  }
};

TShotQueue& TShotQueue::Queue() {
  static TShotQueue Q;
  return Q;
}

} // namespace

bool HandOn(const std::string& FileName, const TCaptureTime& Date, const TShot& Shot, const TStampPlan& Plan,
            int32_t Try) {
  TShotQueue& Q = TShotQueue::Queue();
  if (seam::OverlapAfter == 0)
    Q.NoteRenameTime(std::chrono::steady_clock::duration::zero());
  if (!Q.Overlapping())
    return false;
  return Q.HandOn(std::make_unique<TPendingShot>(TPendingShot{FileName, Date, Shot, Plan, Try, {}, false}));
}

void NoteRenameTime(std::chrono::steady_clock::duration Took) { TShotQueue::Queue().NoteRenameTime(Took); }

bool NameUnderWay(const std::string& Name) { return TShotQueue::Queue().UnderWay(Name); }

void SettleShots() { TShotQueue::Queue().Settle(); }

void SeeShotsThrough() {
  TShotQueue& Q = TShotQueue::Queue();
  Q.SeeThrough();
  Q.RethrowHeld();
}

} // namespace app
