// SPDX-License-Identifier: MIT
#include "ProcessFile.h"

#include "CaptureTime.h"
#include "Listing.h"
#include "NameTemplate.h"
#include "Options.h"
#include "Progress.h"
#include "Report.h"
#include "RunState.h"
#include "Settings.h"
#include "Shots.h"
#include "Stamping.h"
#include "exif/vxJpegInfo.h"
#include "rtl/Console.h"
#include "rtl/Exceptions.h"
#include "rtl/FileNames.h"
#include "rtl/FileSystem.h"

#include <optional>
#include <span>

namespace app {

namespace {

// The tag that holds the subseconds of a date tag's time.
std::string_view SubSecondsTagOf(std::string_view DateTag) {
  if (DateTag == "DateTimeOriginal")
    return "SubSecTimeOriginal";
  if (DateTag == "DateTimeDigitized")
    return "SubSecTimeDigitized";
  return DateTag == "DateTime" ? "SubSecTime" : "";
}

// Renaming needs only the dates and their subseconds: the other values are
// checked, not formatted.
const std::vector<std::string>& TagsToRead() {
  std::vector<std::string>& Tags = RunState.TagsToRead;
  if (Tags.empty()) {
    Tags = Settings.DateTags;
    for (const std::string& Name : Settings.DateTags)
      if (const std::string_view Sub = SubSecondsTagOf(Name); !Sub.empty())
        Tags.emplace_back(Sub);
  }
  return Tags;
}

// ReadExifInfo's result; with KeepGoing, nothing for a file whose reading
// raised, which is reported and passed over.
std::optional<bool> ReadTags(const std::string& FileName, rtl::TStringList& List) {
  try {
    return exif::ReadExifInfo(FileName, List,
                              Settings.InfoMode ? std::span<const std::string>() : TagsToRead());
  } catch (const rtl::Exception& E) {
    if (!Settings.KeepGoing)
      throw;
    // The words of the error report: the file and the system's reason.
    ReportPassedOver(FileName, E.GetReason().empty() ? E.GetMessage() : E.GetReason());
    return std::nullopt;
  }
}

std::string DigitsOf(std::string_view Text) {
  std::string R;
  for (const char C : Text)
    if (C >= '0' && C <= '9')
      R.push_back(C);
  return R;
}

// The time one source gives: a tag with its subseconds, or the file's name.
std::optional<TCaptureTime> DateFrom(std::string_view Source, const rtl::TStringList& List,
                                     const std::string& FileName) {
  if (Source == FileNameSource || Source == FileNameDateSource) {
    const std::string_view File = rtl::ExtractFileName(FileName);
    return TCaptureTime::FromFileName(File.substr(0, File.size() - rtl::ExtractFileExt(File).size()),
                                      Source == FileNameDateSource);
  }
  std::optional<TCaptureTime> Date = TCaptureTime::FromTag(List.Value(Source));
  if (Date)
    Date->SubSeconds = DigitsOf(List.Value(SubSecondsTagOf(Source)));
  return Date;
}

// The time as it names the file: shifted by "--shift"; a pattern of
// "--format" needs the time's fields.
std::optional<TCaptureTime> AsNaming(std::optional<TCaptureTime> Date) {
  if (Date && Settings.ShiftSeconds != 0)
    Date = Date->Shifted(Settings.ShiftSeconds);
  if (Date && !Date->Fields && (TNameTemplate::FromSettings().NeedsFields() || !Settings.IntoTokens.empty()))
    return std::nullopt;
  return Date;
}

// The first usable time of the date sources.
std::optional<TCaptureTime> ChooseDate(const rtl::TStringList& List, const std::string& FileName) {
  for (const std::string& Source : Settings.DateTags)
    if (std::optional<TCaptureTime> Date = AsNaming(DateFrom(Source, List, FileName)))
      return Date;
  return std::nullopt;
}

// A member the run selected besides the file: one that cannot be read
// gives no date here, and is met and reported on its own if it stays.
std::optional<TCaptureTime> DateOfMember(const std::string& Name) {
  try {
    rtl::TStringList List;
    if (exif::ReadExifInfo(Name, List, TagsToRead()))
      return ChooseDate(List, Name);
  } catch (const rtl::Exception&) {
  }
  return std::nullopt;
}

// The shot's date: from the first of its selected photos, raw files first,
// that holds a usable one. FileList holds the file's own tags when it could
// be read.
std::optional<TCaptureTime> DateOfShot(const std::string& FileName, const rtl::TStringList* FileList,
                                       const TShot& Shot) {
  const rtl::TStringList None;
  if (!Shot.HasSelectedMembers())
    return ChooseDate(FileList != nullptr ? *FileList : None, FileName);
  for (const std::string& Source : Shot.DateSources(FileName)) {
    std::optional<TCaptureTime> Date;
    if (Source != FileName)
      Date = DateOfMember(Source);
    else
      Date = ChooseDate(FileList != nullptr ? *FileList : None, FileName);
    if (Date)
      return Date;
  }
  return std::nullopt;
}

// The progress line counts the file done on every way out of it.
class TFileAtWork {
public:
  explicit TFileAtWork(const std::string& Name) { FileAtWork(Name); }
  ~TFileAtWork() { FileDone(); }
  TFileAtWork(const TFileAtWork&) = delete;
  TFileAtWork& operator=(const TFileAtWork&) = delete;
};

} // namespace

void StopIfInterrupted() {
  if (const int Signal = rtl::InterruptSignal())
    throw rtl::EInterrupted(Signal);
}

namespace {

void ProcessOne(const std::string& FileName) {
  ++RunState.FilesFound;
  const TFileAtWork AtWork(FileName);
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
  const TShot Shot(FileName, *Read ? TContent::Image : TContent::NoImage);
  if (const std::optional<TCaptureTime> Date = DateOfShot(FileName, *Read ? &List : nullptr, Shot)) {
    StampFile(FileName, *Date, Shot);
    return;
  }
  if (*Read)
    ReportNoDate(FileName);
  else
    ReportNoImage(FileName);
}

} // namespace

void ProcessFile(const std::string& FileName) {
  // A companion met before its photo lets the photo go first, which takes
  // it along; one left behind is then a file of its own.
  if (!Settings.InfoMode)
    if (const std::optional<std::string> Photo = PhotoBeforeCompanion(FileName)) {
      ProcessOne(*Photo);
      if (MemberHandled(FileName))
        return;
    }
  ProcessOne(FileName);
}

} // namespace app
