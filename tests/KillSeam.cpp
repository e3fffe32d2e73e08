// SPDX-License-Identifier: MIT
// Linked into a test build of the program: the run kills itself with
// SIGKILL right after its N-th step that changes the disk, N taken from
// SNAPSTAMP_KILL_AFTER. Walked over every N, a test meets every moment a
// run can be stopped at, the same way each time.
#include "rtl/TestSeams.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace {

std::atomic<long> StepsLeft{0};

void CountStep() {
  if (StepsLeft.fetch_sub(1) == 1)
    std::raise(SIGKILL);
}

long KillAfter() {
  const char* Value = std::getenv("SNAPSTAMP_KILL_AFTER");
  return Value != nullptr ? std::strtol(Value, nullptr, 10) : 0;
}

[[maybe_unused]] const bool Installed = [] {
  StepsLeft = KillAfter();
  if (StepsLeft > 0)
    rtl::seam::AfterStep = CountStep;
  return true;
}();

} // namespace
