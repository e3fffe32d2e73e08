// SPDX-License-Identifier: MIT
// Linked into a copy of the program whose shots overlap from the first one.
// Each move first waits a moment chosen at random, so that moves end out of
// order; and just before a move onto a name that starts with "lastmoment"
// and ends with ".XMP", "another program" creates that name.
#include "app/TestSeams.h"
#include "rtl/FileNames.h"
#include "rtl/TestSeams.h"

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <thread>

namespace {

void WaitThenTakeTheName(const std::string& NewName) {
  thread_local std::minstd_rand Rng(std::random_device{}());
  std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 2000)(Rng)));
  const std::string_view File = rtl::ExtractFileName(NewName);
  if (File.starts_with("lastmoment") && File.ends_with(".XMP"))
    std::ofstream(NewName, std::ios::binary) << "occupant";
}

const bool Applied = [] {
  app::seam::OverlapAfter = 0;
  rtl::seam::BeforeFileOp = WaitThenTakeTheName;
  return true;
}();

} // namespace
