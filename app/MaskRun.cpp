// SPDX-License-Identifier: MIT
#include "MaskRun.h"

#include "ProcessFile.h"
#include "Settings.h"
#include "Sidecars.h"
#include "rtl/AsciiCase.h"
#include "rtl/Console.h"
#include "rtl/FileNames.h"
#include "rtl/FileSystem.h"
#include "rtl/ReadAhead.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

namespace app {

namespace {

// A dry run's summary must not read like a real run's.
void PrintCount() {
  const char* Verb = InfoMode ? "printed." : CopyMode ? "copied." : "renamed.";
  if (DryRun && !InfoMode)
    Verb = CopyMode ? "would be copied (dry run: nothing was changed)."
                    : "would be renamed (dry run: nothing was changed).";
  std::array<char, 96> Line{};
  std::snprintf(Line.data(), Line.size(), "%8d file(s) %s", static_cast<int>(FileCount), Verb);
  rtl::WriteLine(Line.data());
}

// Files found but left alone (already named, no date) or failed were
// found: only a run that met no file says so.
void PrintSummary() {
  if (FilesFound == 0)
    rtl::WriteLine("The system cannot find the file specified.");
  PrintCount();
}

// A listing stops once its output is gone; renames and copies go on, as
// the files must not be left half done.
bool OutputGone() { return InfoMode && !rtl::OutputOk(); }

// The folder Dir as the report about it shows it: "." for StartDir itself.
std::string FolderName(const std::string& Dir) {
  std::string R = RelativeName(rtl::JoinPath(Dir, ""));
  if (!R.empty() && R.back() == rtl::PathDelim)
    R.pop_back();
  return R.empty() ? "." : R;
}

bool IsWanted(rtl::TSearchRec E, const std::string& Mask) {
  return (E.Attr & rtl::faDirectory) == 0 && MatchMask(rtl::LowercaseAscii(E.Name), Mask);
}

// Keeps the read-ahead window filled with the files that come after the one
// being processed: those of one folder's listing, or of a list run's names.
// Wanted(I) gives the name of item I when it is a file the run will read.
template <typename TWanted> class TLookAhead {
public:
  TLookAhead(std::string Dir, size_t ACount, TWanted AWanted)
      : Ahead(std::move(Dir)), Count(ACount), Wanted(std::move(AWanted)) {}

  // Called before item Index, a wanted file, is processed.
  void Before(size_t Index) {
    if (Index < Next)
      Ahead.Reached();
    Next = std::max(Next, Index + 1);
    for (; Next < Count && Ahead.HasRoom(); ++Next)
      if (const std::optional<std::string_view> Name = Wanted(Next))
        Ahead.Request(*Name);
  }

private:
  rtl::TFolderReadAhead Ahead;
  size_t Count;
  TWanted Wanted;
  size_t Next = 0; // the first item not yet looked at
};

// The read-ahead opens files itself while the run changes folders.
void TellReadAheadWhatTheRunDoes() { rtl::ReadAheadSettings.RunChangesFolders = !InfoMode && !DryRun; }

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
  std::string Reason;
  if (!rtl::ListDirectory(Dir, Entries, &Reason)) {
    ++Failures;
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
      if (Recursive)
        ScanDirectory(rtl::JoinPath(Dir, E.Name), Mask);
    } else if (MatchMask(rtl::LowercaseAscii(E.Name), Mask)) {
      Ahead.Before(I);
      const std::string Name = rtl::JoinPath(Dir, E.Name);
      // A sidecar that followed its photo is not met again.
      if (SidecarHandled(Name))
        continue;
      UseListingForSidecars(DirPart, Entries);
      ProcessFile(Name);
    }
  }
}

void RunMask() {
  TellReadAheadWhatTheRunDoes();
  ScanDirectory(StartDir, FileArg);
  PrintSummary();
}

void RunSingleFile() {
  ProcessFile(FileArg);
  if (DryRun && !InfoMode)
    PrintCount();
}

void RunFileList() {
  TellReadAheadWhatTheRunDoes();
  // The names stand as given: an empty folder leaves them so.
  TLookAhead Ahead("", FileList.size(),
                   [](size_t I) { return std::optional<std::string_view>(FileList[I]); });
  for (size_t I = 0; I < FileList.size(); ++I) {
    const std::string& Name = FileList[I];
    StopIfInterrupted();
    if (OutputGone())
      break;
    Ahead.Before(I);
    if (!SidecarHandled(Name) && rtl::FileExists(Name))
      ProcessFile(Name);
  }
  PrintSummary();
}

} // namespace app
