// SPDX-License-Identifier: MIT
#pragma once

namespace app {

// The program's exit statuses.
enum class TExitStatus : int {
  Completed = 0,     // the run completed; also after --help and --version
  Failed = 1,        // the usage text was shown, or an error ended the run
  NotFound = 2,      // a file named on the command line does not exist
  NotYours = 2,      // the state folder or a journal is not the user's alone
                     // or an interrupted run's journal is refused
  IllegalMask = 3,   // the mask names a path or leaves the start directory
  Interrupted = 128, // plus the number of the signal that ended the run
};

// The status of a run ended by Signal, as shells report such an end.
constexpr TExitStatus InterruptedBy(int Signal) {
  return static_cast<TExitStatus>(static_cast<int>(TExitStatus::Interrupted) + Signal);
}

} // namespace app
