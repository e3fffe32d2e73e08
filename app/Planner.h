// SPDX-License-Identifier: MIT
// Decides a photo's fate before anything is touched: where it and its
// companions go, or why it stays. Planning only asks which names are taken;
// the executor (Executor.h) carries the plan out.
#pragma once

#include "CaptureTime.h"
#include "FileOps.h"
#include "Shots.h"

#include <optional>
#include <string>
#include <vector>

namespace app {

enum class TFate : uint8_t {
  Move,          // rename the photo and its companions, or copy them with CopyMode
  AlreadyNamed,  // the file carries the name or the date the run would give it
  AlreadyCopied, // Photo.NewName already holds a copy of the file
  NoFreeName,    // every candidate up to the last counter is taken
};

struct TStampPlan {
  TFate Fate = TFate::NoFreeName;
  bool Copy = false;             // the moves are copies
  TMove Photo;                   // Move: the photo's move; AlreadyCopied: NewName is the copy
  std::vector<TMove> Companions; // Move: the other members' moves
  // Whether the first candidate was found taken; empty when it was not
  // looked up. The run remembers it for the next photo.
  std::optional<bool> FirstCandidateTaken;
};

struct TStampRequest {
  const std::string& FileName;
  const TCaptureTime& Date;
  const TShot& Shot;
  // No operation has met a taken name for this file yet.
  bool FirstTry = true;
  // The run's last photo found its first candidate taken.
  bool FirstCandidateWasTaken = false;
};

// The photo's fate under the run settings: its first candidate name whose
// names, the photo's and its companions', are all free, unless an earlier
// run already did the work. Names asks which names are taken.
TStampPlan PlanStamp(const TStampRequest& R, TFileOps& Names);

} // namespace app
