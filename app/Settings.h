// SPDX-License-Identifier: MIT
// Run settings: written once at start-up, read by the whole run; only the
// counts FileCount, FilesFound and Failures change later.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

inline std::string StartDir;   // directory scanned by mask runs; base of relative names
inline bool InfoMode = false;  // "/i": list tags, change nothing
inline bool CopyMode = false;  // "/c": copy instead of rename
inline bool Recursive = false; // "/r": mask runs descend into subdirectories
inline bool UsePrefix = true;  // "/s" clears it: name part after the date
inline std::string Tag;        // "/t:": name part for every file
inline std::string FileArg;    // the file name, or the mask (lowercased)
inline bool MaskMode = false;  // FileArg is a mask
inline int32_t FileCount = 0;  // files listed, renamed or copied so far
// Several file names from the command line (the shell expanded a wildcard).
inline std::vector<std::string> FileList;
// "--no-sidecars" clears it: a photo's sidecars stay where they are.
inline bool UseSidecars = true;

// Set by dash options only.
inline bool DryRun = false;    // "-n": show the new names, change nothing
inline bool KeepGoing = false; // "-k": report an unreadable file and go on
// Tags whose first usable value names a file, in order of preference.
inline const std::vector<std::string> DefaultDateTags = {"DateTime"};
inline std::vector<std::string> DateTags = DefaultDateTags;
// Files the run found and handled in any way, listed, named or left alone:
// only a run that found none says it found nothing.
inline int32_t FilesFound = 0;
// Files that could not be renamed, copied or read, and folders that could
// not be listed: a run with any ends with status 1.
inline int32_t Failures = 0;

// Puts every setting back to its default; StartDir := Dir.
void ResetSettings(const std::string& Dir);

} // namespace app
