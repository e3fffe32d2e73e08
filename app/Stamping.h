// SPDX-License-Identifier: MIT
// Names one photo after its date: plan, then execute, then report.
#pragma once

#include "CaptureTime.h"
#include "Shots.h"

#include <string>

namespace app {

// Renames or copies FileName, with the members of its shot, to the first
// candidate whose names are all free. A photo's name that appears between
// the plan and the operation sends the photo back to planning.
void StampFile(const std::string& FileName, const TCaptureTime& Date, const TShot& Shot);

} // namespace app
