// SPDX-License-Identifier: MIT
// Run settings: written once at start-up by the command line, read by the
// whole run. What a run accumulates lives in RunState.h.
#pragma once

#include "NameTemplate.h"

#include <cstdint>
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
  // "--no-pairs" clears it: raw and JPEG files, and a photo and its video,
  // are each named on their own.
  bool UsePairs = true;
  bool Verbose = false; // "-v": print the companions of each photo too
  bool Quiet = false;   // "-q": print only errors and the summary line
  // "--no-progress" clears it: no status line on a terminal.
  bool ShowProgress = true;
  bool DryRun = false;    // "-n": show the new names, change nothing
  bool KeepGoing = false; // "-k": report an unreadable file and go on
  // "--no-journal" clears it: a real run keeps no journal (Journal.h).
  bool UseJournal = true;
  bool Undo = false;       // "--undo": revert an earlier run
  std::string UndoJournal; // "--undo=FILE": that run's journal
  // Tags whose first usable value names a file, in order of preference.
  std::vector<std::string> DateTags = DefaultDateTags;
  // "--format": the pattern of the new name; empty for the built-in layouts
  // (NAME DATE, or with "/s" DATE NAME).
  std::vector<TNameToken> FormatTokens;
  int64_t ShiftSeconds = 0; // "--shift": added to every date before it names a file
  // "--into": the folder the files go to, perhaps with date fields; empty:
  // each stays in its own folder.
  std::vector<TNameToken> IntoTokens;
};

// Process-wide, as every part of the run reads them.
inline TSettings Settings;

// Fresh settings with StartDir := Dir, and a fresh run state.
void ResetSettings(const std::string& Dir);

} // namespace app
