// SPDX-License-Identifier: MIT
// Everything a run accumulates: its counts, the names it has taken and
// freed, the sidecars it has handled. A new run starts with a fresh one.
#pragma once

#include "FileOps.h"
#include "Progress.h"
#include "Shots.h"

#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct TRunState {
  int32_t FileCount = 0; // files listed, renamed or copied so far
  // Files the run found and handled in any way, listed, named or left alone:
  // only a run that found none says it found nothing.
  int32_t FilesFound = 0;
  // Files that could not be renamed, copied or read, and folders that could
  // not be listed: a run with any ends with status 1.
  int32_t Failures = 0;
  // The files left alone, by why.
  TOutcomeCounts Outcomes;
  // Whether the last photo's first candidate was taken (see PlanStamp).
  bool FirstCandidateWasTaken = false;
  // The tags a rename reads: the date tags and their subseconds.
  std::vector<std::string> TagsToRead;
  TNameRecord Names;
  TShotState Shots;
};

// Process-wide, as the settings are.
inline TRunState RunState;

} // namespace app
