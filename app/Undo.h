// SPDX-License-Identifier: MIT
// "--undo": reverts the last finished run of the start folder that is not
// undone yet, or the run of a journal named on the command line.
#pragma once

#include <string_view>

namespace app {

// Renames go back to their old names, never replacing an entry; copies
// are removed while they still have the size and modification time they
// were made with. What cannot be undone is reported and the rest is still
// undone; the journal is then marked undone. A dry run shows the same
// lines and changes nothing.
void RunUndo();

// "--undo=list": the runs that can be undone, of any folder, newest first.
inline constexpr std::string_view UndoListWord = "list";
void ListUndoableRuns();

} // namespace app
