// SPDX-License-Identifier: MIT
// Names one photo after its date: plan, then execute, then report.
#pragma once

#include "CaptureTime.h"
#include "Executor.h"
#include "Planner.h"
#include "Shots.h"

#include <string>

namespace app {

// Renames or copies FileName, with the members of its shot, to the first
// candidate whose names are all free. A photo's name that appears between
// the plan and the operation sends the photo back to planning.
void StampFile(const std::string& FileName, const TCaptureTime& Date, const TShot& Shot);

// StampFile from try FirstTry on, for a photo whose earlier tries met
// taken names.
void StampFrom(const std::string& FileName, const TCaptureTime& Date, const TShot& Shot, int32_t FirstTry);

// Reports the outcome of try Try of Plan; false when the photo's new name
// was taken meanwhile and the next try must follow.
bool Settled(const TStampPlan& Plan, const TOutcome& Outcome, int32_t Try);

} // namespace app
