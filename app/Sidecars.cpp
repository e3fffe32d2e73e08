// SPDX-License-Identifier: MIT
#include "Sidecars.h"

#include "RunState.h"
#include "Settings.h"
#include "rtl/AsciiCase.h"
#include "rtl/FileNames.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace app {

namespace {

// Compared against a lowercased tail, so "a.XMP" and "a.Xmp" both count as sidecar names.
constexpr std::string_view SidecarExt = ".xmp";

// Shared by every TSidecars and by the free functions below.
TSidecarState& State() { return RunState.Sidecars; }

bool IsXmpName(std::string_view Name) {
  return Name.size() >= SidecarExt.size() &&
         rtl::LowercaseAscii(Name.substr(Name.size() - SidecarExt.size())) == SidecarExt;
}

// "" lists the current directory; "C:" the current one of drive C.
std::string DirectoryToList(const std::string& Dir) {
  if (Dir.empty())
    return ".";
  return Dir.back() == ':' ? Dir + "." : Dir;
}

// Handled is not cleared, so it spans directories; folders are skipped.
void FillIndex(std::string_view Dir, const rtl::TDirListing& Entries) {
  TSidecarState& S = State();
  S.Listed = true;
  S.Dir = Dir;
  S.Xmp.clear();
  for (size_t I = 0; I < Entries.Count(); ++I)
    if (const rtl::TSearchRec E = Entries[I]; (E.Attr & rtl::faDirectory) == 0 && IsXmpName(E.Name))
      S.Xmp.emplace_back(rtl::LowercaseAscii(E.Name), std::string(E.Name));
  // Pairs sort by lowercased name first, which is the order the equal_range in AddMatches relies
  // on.
  std::sort(S.Xmp.begin(), S.Xmp.end());
}

bool IndexHolds(std::string_view Dir) { return State().Listed && State().Dir == Dir; }

// A failed listing still indexes Dir, empty, so that directory is not listed again until another
// directory takes its place.
const TSidecarState& IndexOf(std::string_view Dir) {
  if (IndexHolds(Dir))
    return State();
  rtl::TDirListing Entries;
  if (!rtl::ListDirectory(DirectoryToList(std::string(Dir)), Entries))
    Entries.Clear();
  FillIndex(Dir, Entries);
  return State();
}

// Listed names whose lowercased form is Key and whose first BaseName.size()
// bytes name BaseName as the file system compares names.
void AddMatches(const TSidecarState& Dir, const std::string& Key, std::string_view BaseName,
                std::string_view PhotoFile, std::vector<std::string>& Names) {
  // The range holds every listed name equal to Key in ASCII case; for photo IMG_1.JPG, key
  // img_1.xmp finds both IMG_1.xmp and img_1.XMP.
  const auto Range = std::equal_range(Dir.Xmp.begin(), Dir.Xmp.end(), std::pair{Key, std::string()},
                                      [](const auto& A, const auto& B) { return A.first < B.first; });
  for (auto It = Range.first; It != Range.second; ++It) {
    const std::string& Listed = It->second;
    // Only the base part must match as the file system compares names. A photo named a.xmp would
    // match its own key a.xmp, so the photo itself is skipped.
    if (!rtl::SameFileName(std::string_view(Listed).substr(0, BaseName.size()), BaseName) ||
        rtl::SameFileName(Listed, PhotoFile))
      continue;
    std::string Name = Dir.Dir + Listed;
    // A photo without an extension gives both lookups the same key, so the same name would
    // otherwise be added twice.
    if (!State().Handled.contains(Name) && std::find(Names.begin(), Names.end(), Name) == Names.end())
      Names.push_back(std::move(Name));
  }
}

} // namespace

TSidecars::TSidecars(const std::string& PhotoName) {
  if (!Settings.UseSidecars)
    return;
  const std::string_view Dir = rtl::ExtractFilePath(PhotoName);
  const std::string_view PhotoFile = rtl::ExtractFileName(PhotoName);
  // For dir/IMG_1.JPG this gives Dir dir/, PhotoFile IMG_1.JPG and BaseName IMG_1.
  const std::string_view BaseName =
      PhotoFile.substr(0, PhotoFile.size() - rtl::ExtractFileExt(PhotoName).size());
  const TSidecarState& DirIndex = IndexOf(Dir);
  if (DirIndex.Xmp.empty())
    return;
  // NAME.xmp matches come before NAME.EXT.xmp ones.
  AddMatches(DirIndex, rtl::LowercaseAscii(BaseName).append(SidecarExt), BaseName, PhotoFile, Names);
  AddMatches(DirIndex, rtl::LowercaseAscii(PhotoFile).append(SidecarExt), BaseName, PhotoFile, Names);
  // Every matched name begins with Dir and a base of BaseName's length, so this offset (9 for
  // dir/IMG_1) is where its own ending starts.
  EndingAt = Dir.size() + BaseName.size();
}

std::string TSidecars::NewName(std::string_view Stem, const std::string& Name) const {
  // With EndingAt 9, the name dir/IMG_1.JPG.xmp and Stem dir/new give dir/new.JPG.xmp.
  return std::string(Stem).append(std::string_view(Name).substr(EndingAt));
}

bool TSidecars::NamesFree(std::string_view Stem, TFileOps& Ops) const {
  return std::none_of(Names.begin(), Names.end(),
                      [&](const std::string& Name) { return Ops.Taken(NewName(Stem, Name)); });
}

std::vector<TMove> TSidecars::Moves(std::string_view Stem) const {
  std::vector<TMove> R;
  R.reserve(Names.size());
  for (const std::string& Name : Names)
    R.push_back({Name, NewName(Stem, Name)});
  return R;
}

void TSidecars::Keep() const { State().Handled.insert(Names.begin(), Names.end()); }

// The old name is recorded even when the move failed; the new one is recorded only when the move
// was done.
void SidecarFollowed(const TMove& Move, bool Done) {
  State().Handled.insert(Move.OldName);
  if (Done)
    State().Handled.insert(Move.NewName);
}

// An index this run already holds for DirPart is kept, with the folder as it was first seen.
void UseListingForSidecars(std::string_view DirPart, const rtl::TDirListing& Entries) {
  // A listing leaves every file where it is: no sidecar follows.
  if (Settings.UseSidecars && !Settings.InfoMode && !IndexHolds(DirPart))
    FillIndex(DirPart, Entries);
}

bool SidecarHandled(const std::string& FileName) {
  return !State().Handled.empty() && State().Handled.contains(FileName);
}

} // namespace app
