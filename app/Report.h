// SPDX-License-Identifier: MIT
// The lines a file's fate prints, and the run's counts they add to.
#pragma once

#include "Executor.h"
#include "Planner.h"

#include <string>
#include <string_view>

namespace app {

// What happened to a photo the run names: its new name (in mask and list
// runs), "OLD -> NEW" in a dry run, why it stayed, or why it failed.
void ReportStamp(const TStampPlan& Plan, const TOutcome& Outcome);

// "Error, can't find new name for image"; a failure of the run.
void ReportNoNewName();

// "File: NAME doesn't contain any image information." and "File: NAME
// doesn't have any date information": a file left alone, counted; with
// "-q" not printed.
void ReportNoImage(const std::string& FileName);
void ReportNoDate(const std::string& FileName);

// "Error, passed over NAME: REASON" for a file "-k" went past.
void ReportPassedOver(const std::string& FileName, std::string_view Reason);

} // namespace app
