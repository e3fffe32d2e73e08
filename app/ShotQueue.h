// SPDX-License-Identifier: MIT
// A real run's shots whose moves are under way. Files are read and their
// shots planned one after another, as always. Copies are written under no
// name, made durable a batch at a time by one flush, and only then named;
// where renames turn out slow (a network store), the planned moves of many
// shots are carried out at once on a few threads. Whatever is under way,
// each shot's lines come out in the order of its file; a copy under way
// holds its new name, a name a rename under way leaves or takes is told
// only once it is done, and a shot whose new name was taken meanwhile goes
// back through the planner.
#pragma once

#include "CaptureTime.h"
#include "Planner.h"
#include "Shots.h"

#include <chrono>
#include <string>

namespace app {

// Hands the shot of a plan to move on, when this run batches or overlaps
// such shots: its moves are started, and reported later. False: the
// caller carries the plan out itself.
bool HandOn(const std::string& FileName, const TCaptureTime& Date, const TShot& Shot, const TStampPlan& Plan,
            int32_t Try);

// A rename shot carried out in place took Took: renames that keep taking
// long make later shots overlap.
void NoteRenameTime(std::chrono::steady_clock::duration Took);

// Whether Name is an old or new name of a rename handed on and not yet
// reported, or the new name of such a copy.
bool NameUnderWay(const std::string& Name);
bool CopyUnderWay(const std::string& Name);
// Waits until every rename handed on is done (not yet reported).
void SettleShots();
// Waits for every shot handed on and reports each, in order; raises what
// stopped the run meanwhile, an interruption included.
void SeeShotsThrough();
// The same at the end of a run, whatever ended it: raises nothing.
void FinishShots() noexcept;

} // namespace app
