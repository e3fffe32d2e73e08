// SPDX-License-Identifier: MIT
// The programs the tests start keep their journals in a scratch state
// folder of the test process, never in the real home: XDG_STATE_HOME and
// LOCALAPPDATA point there from before the first test until after the last.
#pragma once

#include <filesystem>

namespace apptest {

// The folder the program keeps its journals in during the tests.
std::filesystem::path JournalStore();

} // namespace apptest
