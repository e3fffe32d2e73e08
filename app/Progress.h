// SPDX-License-Identifier: MIT
// A run people can follow: on a terminal's standard error, a status line
// redrawn in place while the run works, and a count of every outcome at
// its end.
#pragma once

#include <cstdint>
#include <string>

namespace app {

// At the start of a run: the status line is drawn once the run has lasted
// half a second, where standard error is a terminal and "--no-progress"
// was not given.
void StartProgress();
// A file is at work, and is done.
void FileAtWork(const std::string& Name);
void FileDone();
// Erases the status line.
void EndProgress();

// After the summary line: one line on standard error counting each
// outcome, for a run that left files alone or met failures, where standard
// error is a terminal or with "-v".
void PrintOutcomes();

// The outcomes of a run besides the files named, which RunState counts.
struct TOutcomeCounts {
  int32_t AlreadyNamed = 0;
  int32_t AlreadyCopied = 0;
  int32_t NoDate = 0;
  int32_t NoImage = 0;
};

} // namespace app
