// SPDX-License-Identifier: MIT
// Run settings: written once at start-up by the command line, read by the
// whole run. What a run accumulates lives in RunState.h.
#pragma once

#include <string>
#include <vector>

namespace app {

// The tags whose first usable value names a file when no option says
// otherwise.
inline const std::vector<std::string> DefaultDateTags = {"DateTime"};

struct TSettings {
  std::string StartDir;   // directory scanned by mask runs; base of relative names
  bool InfoMode = false;  // "/i": list tags, change nothing
  bool CopyMode = false;  // "/c": copy instead of rename
  bool Recursive = false; // "/r": mask runs descend into subdirectories
  bool UsePrefix = true;  // "/s" clears it: name part after the date
  std::string Tag;        // "/t:": name part for every file
  std::string FileArg;    // the file name, or the mask (lowercased)
  bool MaskMode = false;  // FileArg is a mask
  // Several file names from the command line (the shell expanded a wildcard).
  std::vector<std::string> FileList;
  // "--no-sidecars" clears it: a photo's sidecars stay where they are.
  bool UseSidecars = true;
  bool DryRun = false;    // "-n": show the new names, change nothing
  bool KeepGoing = false; // "-k": report an unreadable file and go on
  // "--no-journal" clears it: a real run keeps no journal (Journal.h).
  bool UseJournal = true;
  bool Undo = false;       // "--undo": revert an earlier run
  std::string UndoJournal; // "--undo=FILE": that run's journal
  // Tags whose first usable value names a file, in order of preference.
  std::vector<std::string> DateTags = DefaultDateTags;
};

// Process-wide, as every part of the run reads them.
inline TSettings Settings;

// Fresh settings with StartDir := Dir, and a fresh run state.
void ResetSettings(const std::string& Dir);

} // namespace app
