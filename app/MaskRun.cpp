// SPDX-License-Identifier: MIT
#include "MaskRun.h"

#include "LookAhead.h"
#include "ProcessFile.h"
#include "Progress.h"
#include "RunState.h"
#include "RunSummary.h"
#include "Settings.h"
#include "Shots.h"
#include "rtl/AsciiCase.h"
#include "rtl/Console.h"
#include "rtl/FileNames.h"
#include "rtl/FileSystem.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace app {

namespace {

// The folder Dir as the report about it shows it: "." for StartDir itself.
std::string FolderName(const std::string& Dir) {
  std::string R = RelativeName(rtl::JoinPath(Dir, ""));
  if (!R.empty() && R.back() == rtl::PathDelim)
    R.pop_back();
  return R.empty() ? "." : R;
}

// Shots may look members up in a folder's listing only while it lives.
class TListingInUse {
public:
  explicit TListingInUse(const rtl::TDirListing& AEntries) : Entries(AEntries) {}
  ~TListingInUse() { ForgetListingForShots(Entries); }
  TListingInUse(const TListingInUse&) = delete;
  TListingInUse& operator=(const TListingInUse&) = delete;

private:
  const rtl::TDirListing& Entries;
};

bool IsWanted(rtl::TSearchRec E, const std::string& Mask) {
  return (E.Attr & rtl::faDirectory) == 0 && MatchMask(rtl::LowercaseAscii(E.Name), Mask);
}

} // namespace

// One step takes one character of Name and one of Mask, or with "*" jumps
// to the first occurrence of the mask character after it. The walk stops
// when Name is used up; the match needs Mask used up at the same moment.
bool MatchMask(std::string_view Name, std::string_view Mask) {
  if (Name.empty())
    return Mask.empty();
  size_t I = 0; // next character of Name
  size_t J = 0; // next character of Mask
  do {
    if (J == Mask.size())
      return false;
    if (Mask[J] == '*') {
      if (++J == Mask.size())
        return true; // a final "*" takes the rest of Name
      I = Name.find(Mask[J], I);
      if (I == std::string_view::npos)
        return false;
    } else if (Mask[J] != '?' && Mask[J] != Name[I]) {
      return false;
    }
    ++I;
    ++J;
  } while (I < Name.size());
  return J == Mask.size();
}

void ScanDirectory(const std::string& Dir, const std::string& Mask) {
  // The whole listing is read first, so files the run creates are never met.
  rtl::TDirListing Entries;
  const TListingInUse InUse(Entries);
  std::string Reason;
  if (!rtl::ListDirectory(Dir, Entries, &Reason)) {
    ++RunState.Failures;
    rtl::WriteLine("Error, can't list folder " + rtl::FileAndReason(FolderName(Dir), Reason));
    return;
  }
  TLookAhead Ahead(Dir, Entries.Count(), [&](size_t I) -> std::optional<std::string_view> {
    const rtl::TSearchRec E = Entries[I];
    return IsWanted(E, Mask) ? std::optional(E.Name) : std::nullopt;
  });
  // The directory part of the names below, as the sidecars' lookup keys it.
  const std::string DirPart(rtl::ExtractFilePath(rtl::JoinPath(Dir, "x")));
  for (size_t I = 0; I < Entries.Count(); ++I) {
    const rtl::TSearchRec E = Entries[I];
    StopIfInterrupted();
    if (OutputGone())
      return;
    if ((E.Attr & rtl::faDirectory) != 0) {
      if (Settings.Recursive)
        ScanDirectory(rtl::JoinPath(Dir, E.Name), Mask);
    } else if (MatchMask(rtl::LowercaseAscii(E.Name), Mask)) {
      Ahead.Before(I);
      const std::string Name = rtl::JoinPath(Dir, E.Name);
      // A member that moved with its shot is not met again.
      if (MemberHandled(Name))
        continue;
      UseListingForShots(DirPart, Entries, I);
      ProcessFile(Name);
    }
  }
}

void RunMask() {
  TellReadAheadWhatTheRunDoes();
  StartProgress();
  SelectFilesBy([](std::string_view, std::string_view Name) {
    return MatchMask(rtl::LowercaseAscii(Name), Settings.FileArg);
  });
  ScanDirectory(Settings.StartDir, Settings.FileArg);
  PrintSummary();
}

} // namespace app
