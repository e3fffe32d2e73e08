// SPDX-License-Identifier: MIT
#include "ProcessFile.h"

#include "CaptureTime.h"
#include "Listing.h"
#include "Shots.h"
#include "Report.h"
#include "RunState.h"
#include "Settings.h"
#include "Stamping.h"
#include "exif/vxJpegInfo.h"
#include "rtl/Console.h"
#include "rtl/Exceptions.h"
#include "rtl/FileSystem.h"

#include <optional>
#include <span>

namespace app {

namespace {

// ReadExifInfo's result; with KeepGoing, nothing for a file whose reading
// raised, which is reported and passed over.
std::optional<bool> ReadTags(const std::string& FileName, rtl::TStringList& List) {
  try {
    // Renaming needs only the dates: the other values are checked, not formatted.
    return exif::ReadExifInfo(FileName, List,
                              Settings.InfoMode ? std::span<const std::string>() : Settings.DateTags);
  } catch (const rtl::Exception& E) {
    if (!Settings.KeepGoing)
      throw;
    // The words of the error report: the file and the system's reason.
    ReportPassedOver(FileName, E.GetReason().empty() ? E.GetMessage() : E.GetReason());
    return std::nullopt;
  }
}

// The first usable value of the date tags.
std::optional<TCaptureTime> ChooseDate(const rtl::TStringList& List) {
  for (const std::string& Name : Settings.DateTags)
    if (std::optional<TCaptureTime> Date = TCaptureTime::FromTag(List.Value(Name)))
      return Date;
  return std::nullopt;
}

// A member the run selected besides the file: one that cannot be read
// gives no date here, and is met and reported on its own if it stays.
std::optional<TCaptureTime> DateOfMember(const std::string& Name) {
  try {
    rtl::TStringList List;
    if (exif::ReadExifInfo(Name, List, Settings.DateTags))
      return ChooseDate(List);
  } catch (const rtl::Exception&) {
  }
  return std::nullopt;
}

// The shot's date: from the first of its selected photos, raw files first,
// that holds a usable one. FileList holds the file's own tags when it could
// be read.
std::optional<TCaptureTime> DateOfShot(const std::string& FileName, const rtl::TStringList* FileList,
                                       const TShot& Shot) {
  if (!Shot.HasSelectedMembers())
    return FileList != nullptr ? ChooseDate(*FileList) : std::nullopt;
  for (const std::string& Source : Shot.DateSources(FileName)) {
    std::optional<TCaptureTime> Date;
    if (Source != FileName)
      Date = DateOfMember(Source);
    else if (FileList != nullptr)
      Date = ChooseDate(*FileList);
    if (Date)
      return Date;
  }
  return std::nullopt;
}

void ReportNoImage(const std::string& FileName) {
  rtl::WriteLine("File: " + RelativeName(FileName) + " doesn't contain any image information.");
}

} // namespace

void StopIfInterrupted() {
  if (const int Signal = rtl::InterruptSignal())
    throw rtl::EInterrupted(Signal);
}

void ProcessFile(const std::string& FileName) {
  ++RunState.FilesFound;
  rtl::TStringList List;
  const std::optional<bool> Read = ReadTags(FileName, List);
  if (!Read)
    return;
  if (Settings.InfoMode) {
    if (*Read)
      ListFile(FileName, List);
    else
      ReportNoImage(FileName);
    return;
  }
  const TShot Shot(FileName);
  if (const std::optional<TCaptureTime> Date = DateOfShot(FileName, *Read ? &List : nullptr, Shot)) {
    StampFile(FileName, *Date, Shot);
    return;
  }
  if (*Read)
    rtl::WriteLine("File: " + RelativeName(FileName) + " doesn't have any date information");
  else
    ReportNoImage(FileName);
}

} // namespace app
