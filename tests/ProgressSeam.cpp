// SPDX-License-Identifier: MIT
// Linked into a copy of the program that shows its progress from the start
// of a run and redraws it at every step, so that a test sees the status
// line of a short run.
#include "app/TestSeams.h"

namespace {

const bool Applied = [] {
  app::seam::ProgressAfter = std::chrono::milliseconds(0);
  app::seam::ProgressRedrawEvery = std::chrono::milliseconds(0);
  return true;
}();

} // namespace
