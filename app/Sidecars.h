// SPDX-License-Identifier: MIT
// Sidecar files: NAME.xmp and NAME.EXT.xmp beside a photo NAME.EXT hold its
// edits, and follow the photo to its new name.
#pragma once

#include "rtl/FileSystem.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The existence test and the file operation a run uses for the photo; the
// sidecars go through the same ones.
using TNameTaken = std::function<bool(const std::string&)>;
using TFileOp = std::function<rtl::TFileOpResult(const std::string&, const std::string&)>;

// One sidecar that could not follow its photo; it stays where it was.
struct TSidecarFailure {
  std::string OldName, NewName, Reason;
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
  bool NamesFree(std::string_view Stem, const TNameTaken& Taken) const;
  // Renames or copies each sidecar to Stem + its own ending with Op, which
  // never replaces an entry. Returns the ones that could not follow.
  std::vector<TSidecarFailure> Follow(std::string_view Stem, const TFileOp& Op) const;
  // For a photo the run leaves where it is: its sidecars stay with it, and a
  // scan does not meet them as files of their own.
  void Keep() const;

private:
  std::string NewName(std::string_view Stem, const std::string& Name) const;

  std::vector<std::string> Names; // with the photo's directory part
  size_t EndingAt = 0;            // where a sidecar's name differs from the new one
};

// A mask run has listed the folder whose files' names begin with DirPart:
// the sidecars of its photos are looked up in that listing, not in a
// second one.
void UseListingForSidecars(std::string_view DirPart, const rtl::TDirListing& Entries);

// Whether this run already took FileName along with a photo, or created it
// as a sidecar's new name: a scan must not meet it again.
bool SidecarHandled(const std::string& FileName);

} // namespace app
