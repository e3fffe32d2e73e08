// SPDX-License-Identifier: MIT
#include "Sidecars.h"

#include "Settings.h"
#include "rtl/AsciiCase.h"
#include "rtl/FileNames.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace app {

namespace {

constexpr std::string_view SidecarExt = ".xmp";

// The .xmp files of one directory, by their lowercased names, as the
// directory was when the run first looked at it. Photos of one directory
// come one after another, so one directory at a time is enough.
struct TDirectoryIndex {
  bool Listed = false;
  std::string Dir;                                      // directory part, as the photo's name has it
  std::vector<std::pair<std::string, std::string>> Xmp; // lowercased name, listed name; sorted
};

TDirectoryIndex Index;
// Sidecars taken along and the names they were given, with directory part.
std::unordered_set<std::string> Handled;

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

void FillIndex(std::string_view Dir, const rtl::TDirListing& Entries) {
  Index = {true, std::string(Dir), {}};
  for (size_t I = 0; I < Entries.Count(); ++I)
    if (const rtl::TSearchRec E = Entries[I]; (E.Attr & rtl::faDirectory) == 0 && IsXmpName(E.Name))
      Index.Xmp.emplace_back(rtl::LowercaseAscii(E.Name), std::string(E.Name));
  std::sort(Index.Xmp.begin(), Index.Xmp.end());
}

const TDirectoryIndex& IndexOf(std::string_view Dir) {
  if (Index.Listed && Index.Dir == Dir)
    return Index;
  rtl::TDirListing Entries;
  if (!rtl::ListDirectory(DirectoryToList(std::string(Dir)), Entries))
    Entries.Clear();
  FillIndex(Dir, Entries);
  return Index;
}

// Listed names whose lowercased form is Key and whose first BaseName.size()
// bytes name BaseName as the file system compares names.
void AddMatches(const TDirectoryIndex& Dir, const std::string& Key, std::string_view BaseName,
                std::string_view PhotoFile, std::vector<std::string>& Names) {
  const auto Range = std::equal_range(Dir.Xmp.begin(), Dir.Xmp.end(), std::pair{Key, std::string()},
                                      [](const auto& A, const auto& B) { return A.first < B.first; });
  for (auto It = Range.first; It != Range.second; ++It) {
    const std::string& Listed = It->second;
    if (!rtl::SameFileName(std::string_view(Listed).substr(0, BaseName.size()), BaseName) ||
        rtl::SameFileName(Listed, PhotoFile))
      continue;
    std::string Name = Dir.Dir + Listed;
    if (!Handled.contains(Name) && std::find(Names.begin(), Names.end(), Name) == Names.end())
      Names.push_back(std::move(Name));
  }
}

} // namespace

TSidecars::TSidecars(const std::string& PhotoName) {
  if (!UseSidecars)
    return;
  const std::string_view Dir = rtl::ExtractFilePath(PhotoName);
  const std::string_view PhotoFile = rtl::ExtractFileName(PhotoName);
  const std::string_view BaseName =
      PhotoFile.substr(0, PhotoFile.size() - rtl::ExtractFileExt(PhotoName).size());
  const TDirectoryIndex& DirIndex = IndexOf(Dir);
  if (DirIndex.Xmp.empty())
    return;
  AddMatches(DirIndex, rtl::LowercaseAscii(BaseName).append(SidecarExt), BaseName, PhotoFile, Names);
  AddMatches(DirIndex, rtl::LowercaseAscii(PhotoFile).append(SidecarExt), BaseName, PhotoFile, Names);
  EndingAt = Dir.size() + BaseName.size();
}

std::string TSidecars::NewName(std::string_view Stem, const std::string& Name) const {
  return std::string(Stem).append(std::string_view(Name).substr(EndingAt));
}

bool TSidecars::NamesFree(std::string_view Stem, const TNameTaken& Taken) const {
  return std::none_of(Names.begin(), Names.end(),
                      [&](const std::string& Name) { return Taken(NewName(Stem, Name)); });
}

// A sidecar that could not follow is not met again either: its error line
// has been printed already.
std::vector<TSidecarFailure> TSidecars::Follow(std::string_view Stem, const TFileOp& Op) const {
  std::vector<TSidecarFailure> Refused;
  for (const std::string& Name : Names) {
    std::string Target = NewName(Stem, Name);
    const rtl::TFileOpResult R = Op(Name, Target);
    Handled.insert(Name);
    if (R.Status == rtl::TFileOpStatus::Done)
      Handled.insert(std::move(Target));
    else
      Refused.push_back({Name, std::move(Target),
                         R.Status == rtl::TFileOpStatus::TargetExists ? "the name is taken" : R.Reason});
  }
  return Refused;
}

void TSidecars::Keep() const { Handled.insert(Names.begin(), Names.end()); }

void UseListingForSidecars(std::string_view DirPart, const rtl::TDirListing& Entries) {
  // A listing leaves every file where it is: no sidecar follows.
  if (UseSidecars && !InfoMode && !(Index.Listed && Index.Dir == DirPart))
    FillIndex(DirPart, Entries);
}

bool SidecarHandled(const std::string& FileName) { return !Handled.empty() && Handled.contains(FileName); }

} // namespace app
