// SPDX-License-Identifier: MIT
#include "Progress.h"

#include "ProcessFile.h"
#include "RunState.h"
#include "Settings.h"
#include "TestSeams.h"
#include "rtl/Console.h"
#include "rtl/FileNames.h"
#include "rtl/FileSystem.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <thread>

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

// Holds the one status line's state, which StartProgress resets. On gates every update; Seen
// counts files begun and Done counts files finished. AtWork points at the caller's name string and
// is cleared by FileDone, so it is read only between the two calls.
struct TProgress {
  bool On = false;
  Clock::time_point Start, LastDrawn;
  int32_t Seen = 0, Done = 0;
  const std::string* AtWork = nullptr;
  uint64_t BytesDone = 0;   // of the files copied before the one at work
  uint64_t BytesAtWork = 0; // of the file being copied
  // The size the copy callback reports for the file at work; FileDone adds it to BytesDone, and a
  // file never copied adds 0.
  uint64_t SizeAtWork = 0;
};

// A function-local static, so every caller in the process shares one state.
TProgress& Progress() {
  static TProgress P;
  return P;
}

// Uses decimal units: 85,000,000 gives "85 MB", and 1,234,567,890 gives Mb = 1234.6, which is at
// least 1000, so it prints "1.2 GB".
std::string Bytes(uint64_t N) {
  std::array<char, 32> Buf{};
  const double Mb = static_cast<double>(N) / 1e6;
  std::snprintf(Buf.data(), Buf.size(), Mb >= 1000 ? "%.1f GB" : "%.0f MB", Mb >= 1000 ? Mb / 1000 : Mb);
  return Buf.data();
}

// ", 1.2 GB of 2.0 GB, 85 MB/s, 0:10 left" for a copy under way.
std::string CopyText(const TProgress& P, double Seconds) {
  const uint64_t Done = P.BytesDone + P.BytesAtWork;
  // Known covers only the files finished and the one at work, so "left" is the time to finish the
  // current file at the run's average rate.
  const uint64_t Known = P.BytesDone + P.SizeAtWork;
  if (Known == 0 || Seconds <= 0)
    return {};
  const double Rate = static_cast<double>(Done) / Seconds;
  // The rate is averaged over the whole run's time. For example, BytesDone 100e6, BytesAtWork
  // 50e6, SizeAtWork 200e6 and 3 s give Done 150e6, Known 300e6 and Rate 50e6/s, so Left is 3 and
  // the text ends "50 MB/s, 0:03 left". A rate of 0 gives 0 left.
  const auto Left = Rate > 0 ? static_cast<int64_t>(static_cast<double>(Known - Done) / Rate) : 0;
  std::array<char, 64> Buf{};
  std::snprintf(Buf.data(), Buf.size(), ", %.0f MB/s, %lld:%02lld left", Rate / 1e6,
                static_cast<long long>(Left / 60), static_cast<long long>(Left % 60));
  return ", " + Bytes(Done) + " of " + Bytes(Known) + Buf.data();
}

void Draw(TProgress& P, Clock::time_point Now) {
  // Recording the time here is what MaybeDraw throttles against.
  P.LastDrawn = Now;
  const double Seconds = std::chrono::duration<double>(Now - P.Start).count();
  std::string Line = std::to_string(P.Done) + " done, " + std::to_string(P.Seen) + " seen";
  // Byte figures are shown only in copy mode or when IntoTokens is set.
  if (Settings.CopyMode || !Settings.IntoTokens.empty())
    Line += CopyText(P, Seconds);
  if (P.AtWork != nullptr)
    Line.append(": ").append(RelativeName(*P.AtWork));
  rtl::ShowStatus(Line);
}

void MaybeDraw() {
  TProgress& P = Progress();
  const Clock::time_point Now = Clock::now();
  // Nothing is drawn before ProgressAfter has passed since Start. After that, lines are at least
  // ProgressRedrawEvery apart. LastDrawn starts at the clock's epoch, so the first check passes.
  if (Now - P.Start >= seam::ProgressAfter && Now - P.LastDrawn >= seam::ProgressRedrawEvery)
    Draw(P, Now);
}

// The run's own thread draws the status line: a move carried out on
// another (a slow share's overlapped shots) is not shown as it goes.
std::thread::id RunThread;

void CopyGoesOn(uint64_t Copied, uint64_t Size) {
  // Callbacks from other threads are ignored, so the status line is drawn only from the run's own
  // thread.
  if (std::this_thread::get_id() != RunThread)
    return;
  TProgress& P = Progress();
  P.BytesAtWork = Copied;
  P.SizeAtWork = Size;
  MaybeDraw();
}

} // namespace

void StartProgress() {
  TProgress& P = Progress();
  P = TProgress{};
  // The copy callback is installed only when the line is on. RunThread is recorded either way.
  P.On = Settings.ShowProgress && !Settings.InfoMode && rtl::StatusLineAvailable();
  P.Start = Clock::now();
  if (P.On)
    rtl::CopyProgress = CopyGoesOn;
  RunThread = std::this_thread::get_id();
}

void FileAtWork(const std::string& Name) {
  TProgress& P = Progress();
  if (!P.On)
    return;
  ++P.Seen;
  P.AtWork = &Name;
  MaybeDraw();
}

void FileDone() {
  TProgress& P = Progress();
  if (!P.On)
    return;
  // FileDone does not draw; the next FileAtWork or copy callback shows the new counts.
  ++P.Done;
  P.AtWork = nullptr;
  P.BytesDone += P.SizeAtWork;
  P.BytesAtWork = P.SizeAtWork = 0;
}

void EndProgress() {
  // The callback is removed first, so a late copy cannot redraw the line after it is cleared.
  rtl::CopyProgress = nullptr;
  Progress().On = false;
  rtl::ClearStatus();
}

void PrintOutcomes() {
  const TOutcomeCounts& C = RunState.Outcomes;
  const bool LeftAlone = C.AlreadyNamed + C.AlreadyCopied + C.NoDate + C.NoImage > 0;
  // Prints nothing when there is neither a status line nor "-v", or when nothing was left alone
  // and nothing failed.
  if ((!rtl::StatusLineAvailable() && !Settings.Verbose) || (!LeftAlone && RunState.Failures == 0))
    return;
  const char* Verb = Settings.InfoMode ? " printed" : Settings.CopyMode ? " copied" : " renamed";
  std::string Line = std::to_string(RunState.FileCount) + (Settings.DryRun ? " planned" : Verb);
  const std::pair<int32_t, const char*> Parts[] = {{C.AlreadyNamed, " already named"},
                                                   {C.AlreadyCopied, " already copied"},
                                                   {C.NoDate, " without a date"},
                                                   {C.NoImage, " without image information"}};
  for (const auto& [Count, Text] : Parts)
    if (Count > 0)
      Line.append(", ").append(std::to_string(Count)).append(Text);
  // The failure count is always appended: 10 renamed with 2 undated gives "10 renamed, 2 without a
  // date, 0 failed".
  rtl::WriteErrorLine(Line.append(", ").append(std::to_string(RunState.Failures)).append(" failed"));
}

} // namespace app
