// SPDX-License-Identifier: MIT
#include "ProcessFile.h"

#include "CaptureTime.h"
#include "Listing.h"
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
  if (!*Read) {
    rtl::WriteLine("File: " + RelativeName(FileName) + " doesn't contain any image information.");
    return;
  }
  if (Settings.InfoMode) {
    ListFile(FileName, List);
    return;
  }
  const std::optional<TCaptureTime> Date = ChooseDate(List);
  if (!Date) {
    rtl::WriteLine("File: " + RelativeName(FileName) + " doesn't have any date information");
    return;
  }
  StampFile(FileName, *Date);
}

} // namespace app
