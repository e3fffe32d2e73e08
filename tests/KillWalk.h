// SPDX-License-Identifier: MIT
// Runs killed right after each step that changes the disk, walked over
// every step of a small tree (KillStepTest.cpp has the whole promise).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace killwalk {

struct TKillCase {
  const char* Label;
  std::vector<std::string> Args; // "@OTHER" stands for a folder on another file system
  bool Other = false;
  const char* Exe = SNAPSTAMP_KILL_EXE;
};

// Walks the case's kills with its trees in Parent; returns how many runs
// were killed. Failures are the test's.
int WalkKills(const TKillCase& C,
              const std::filesystem::path& Parent = std::filesystem::temp_directory_path());

} // namespace killwalk
