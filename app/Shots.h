// SPDX-License-Identifier: MIT
// A shot: the files of one folder that share a name part and belong to one
// picture. A raw file and its JPEG, a phone's photo and its short video,
// and their companions move together under one name. Companions are the
// sidecars the tools that edit or keep photos write beside them: NAME.xmp
// and NAME.EXT.xmp, a phone's edits NAME.aae, a camera's video thumbnail
// NAME.thm, a raw developer's NAME.pp3, NAME.EXT.pp3, NAME.dop and
// NAME.EXT.dop, and a photo service's NAME.EXT.json. Any other file that
// shares the name part is no member: it stays, a file of its own.
#pragma once

#include "FileOps.h"
#include "rtl/FileSystem.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace app {

// What a member of a shot is, told by its extension; Sidecar for every
// companion. The order of the photo kinds is the order in which a shot
// takes its date.
enum class TMemberKind : uint8_t {
  Raw,
  Heif,
  Jpeg,
  OtherPhoto,
  Video,
  Sidecar,
  None, // no member of a shot
};
TMemberKind KindOfName(std::string_view FileName);

// What the reader made of the file at work.
enum class TContent : uint8_t { NoImage, Image };

// The run's own record of shots, kept in the run state.
struct TShotState {
  // The folder whose members are looked up, as a file name's directory
  // part has it, and its listing (none yet: null): a mask run's own listing
  // while it works through that folder, or one made for the purpose.
  std::string Dir;
  const rtl::TDirListing* Listing = nullptr;
  rtl::TDirListing OwnListing;
  // The entry of the file at work in a mask run's listing, or past the end.
  size_t Index = SIZE_MAX;
  // Whether the run selected the listed file Name of folder Dir.
  std::function<bool(std::string_view Dir, std::string_view Name)> Selects;
  // Members moved or left with their shot, and the names they were given.
  std::unordered_set<std::string> Handled;
};

struct TMember {
  std::string Name; // with the directory part
  TMemberKind Kind = TMemberKind::None;
  bool Selected = false; // the run selected it too
};

// The members that go with one file the run selected, as the folder was
// when the run first looked at it; members this run already moved or
// created are left out. A file leads a shot when its extension is a photo's
// or a video's, or when Content says it holds an image all the same; any
// other file has none.
class TShot {
public:
  TShot(const std::string& FileName, TContent Content);

  // Whether other files the run selected move with this one.
  bool HasSelectedMembers() const noexcept;
  // The selected photos and videos that move, in the order in which the
  // shot takes its date: raw, HEIC/HEIF, JPEG, other photos, videos. The
  // file itself (FileName, the shot's own) is among them unless it is a
  // sidecar.
  std::vector<std::string> DateSources(const std::string& FileName) const;
  bool Empty() const noexcept { return Moving.empty(); }
  // Whether every moving member's new name is free, for a file whose new
  // name is Stem followed by its extension.
  bool NamesFree(std::string_view Stem, TFileOps& Ops) const;
  // Each moving member's move to Stem followed by its own ending: the
  // selected members first, then those that follow them.
  std::vector<TMove> Moves(std::string_view Stem) const;
  // For a file the run leaves where it is: its shot stays with it, and a
  // scan does not meet the members as files of their own.
  void Keep() const;

private:
  std::string NewName(std::string_view Stem, const std::string& Name) const;

  TMemberKind FileKind = TMemberKind::None;
  std::vector<TMember> Moving; // with the directory part, the file itself not among them
  size_t EndingAt = 0;         // where a member's name differs from the new one
};

// A member has moved with its shot, or failed to (its error line is
// printed with the shot's): a scan meets neither name.
void MemberMoved(const TMove& Move, bool Done);

// How the run selects files: a mask run by its mask, a list run by the
// names it was given.
void SelectFilesBy(std::function<bool(std::string_view Dir, std::string_view Name)> Selects);

// A mask run has listed the folder whose files' names begin with DirPart:
// shots are looked up in that listing, not in a second one, starting at
// entry Index, the file at work. The listing must outlive the files of
// that folder.
void UseListingForShots(std::string_view DirPart, const rtl::TDirListing& Entries, size_t Index);

// The listing Entries is about to go: shots no longer look members up in it.
void ForgetListingForShots(const rtl::TDirListing& Entries) noexcept;

// For a companion FileName that the run meets before its photo (IMG_1.AAE
// sorts before IMG_1.HEIC): the selected photo or video that would take it
// along and that the run has not met yet. That one goes first and counts as
// met, so that the companion follows it whatever the order of the names.
std::optional<std::string> PhotoBeforeCompanion(const std::string& FileName);

// Whether this run already moved FileName with a shot, or created it as a
// member's new name: a scan must not meet it again.
bool MemberHandled(const std::string& FileName);

} // namespace app
