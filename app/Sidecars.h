// SPDX-License-Identifier: MIT
// Sidecar files: NAME.xmp and NAME.EXT.xmp beside a photo NAME.EXT hold its
// edits, and follow the photo to its new name.
#pragma once

#include "FileOps.h"
#include "rtl/FileSystem.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace app {

// The run's own record of sidecars, kept in the run state.
struct TSidecarState {
  // The .xmp files of one directory, by their lowercased names, as the
  // directory was when the run first looked at it. Photos of one directory
  // come one after another, so one directory at a time is enough.
  bool Listed = false;
  std::string Dir;                                      // directory part, as the photo's name has it
  std::vector<std::pair<std::string, std::string>> Xmp; // lowercased name, listed name; sorted
  // Sidecars taken along and the names they were given, with directory part.
  std::unordered_set<std::string> Handled;
};

// The sidecars of one photo. A sidecar's name is the photo's base name as
// the file system compares names (exactly, on a case-sensitive one),
// followed by ".xmp" or by the photo's extension and ".xmp", both in any
// ASCII case. Each keeps its own spelling of what follows the base name.
class TSidecars {
public:
  // Looks beside PhotoName, among the entries the directory had when this
  // run first looked at it; leaves out sidecars this run already took along
  // or created. Finds none when sidecars are turned off.
  explicit TSidecars(const std::string& PhotoName);

  bool Empty() const noexcept { return Names.empty(); }
  // Whether every sidecar's new name is free, for a photo whose new name is
  // Stem followed by its extension.
  bool NamesFree(std::string_view Stem, TFileOps& Ops) const;
  // Each sidecar's move to Stem followed by its own ending.
  std::vector<TMove> Moves(std::string_view Stem) const;
  // For a photo the run leaves where it is: its sidecars stay with it, and a
  // scan does not meet them as files of their own.
  void Keep() const;

private:
  std::string NewName(std::string_view Stem, const std::string& Name) const;

  std::vector<std::string> Names; // with the photo's directory part
  size_t EndingAt = 0;            // where a sidecar's name differs from the new one
};

// A sidecar has followed its photo, or failed to (its error line has been
// printed already): a scan does not meet it, nor the name it was given.
void SidecarFollowed(const TMove& Move, bool Done);

// A mask run has listed the folder whose files' names begin with DirPart:
// the sidecars of its photos are looked up in that listing, not in a
// second one.
void UseListingForSidecars(std::string_view DirPart, const rtl::TDirListing& Entries);

// Whether this run already took FileName along with a photo, or created it
// as a sidecar's new name: a scan must not meet it again.
bool SidecarHandled(const std::string& FileName);

} // namespace app
