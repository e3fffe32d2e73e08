// SPDX-License-Identifier: MIT
// The programs the tests start keep their journals in a scratch state
// folder of the test process, never in the real home: XDG_STATE_HOME and
// LOCALAPPDATA point there from before the first test until after the last.
#pragma once

#include <filesystem>

namespace apptest {

// The folder the program keeps its journals in during the tests.
std::filesystem::path JournalStore();

// For as long as it lives, the programs started keep their state in
// Folder (and their journals in Folder/snapstamp) instead.
class TOwnStateFolder {
public:
  explicit TOwnStateFolder(const std::filesystem::path& Folder);
  ~TOwnStateFolder();
  TOwnStateFolder(const TOwnStateFolder&) = delete;
  TOwnStateFolder& operator=(const TOwnStateFolder&) = delete;
};

} // namespace apptest
