// SPDX-License-Identifier: MIT
// The recording time of a video. Each place a movie keeps it is a source,
// listed under a name of its own with its value as stored; the first source
// that is set gives the DateTime line, the time the file is named after.
#pragma once

#include "rtl/LocalTime.h"
#include "rtl/StringList.h"
#include "vxJpegInfo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exif {

// The names of the sources' lines, in the order they are tried.
// Apple's key com.apple.quicktime.creationdate in a movie's metadata: local
// time with its own offset.
inline constexpr std::string_view AppleCreationDateName = "AppleCreationDate";
// The movie header's creation time, shown in UTC as stored.
inline constexpr std::string_view MovieCreationTimeName = "MovieCreationTimeUTC";
// The 'IDIT' chunk of an AVI file: local time.
inline constexpr std::string_view AviDateTimeName = "AviDateTimeOriginal";

// Date texts are about 25 characters; a longer value is read and shown up
// to this many bytes.
inline constexpr int64_t MaxDateText = 64;

// One place a video keeps its recording time.
struct TvxDateSource {
  std::string_view Name;               // no '=' and no space
  std::string Value;                   // as stored, without control characters
  std::optional<rtl::TLocalTime> Time; // none when unset or not a date
};

// Apple's creation date, such as "2021-07-04T11:08:07+0200": its clock time
// is used as written, the offset after it left aside.
TvxDateSource AppleCreationDate(std::string_view Text);
// The movie header's creation time in seconds since 1904-01-01 00:00:00
// UTC, 0 when unset. The value shows it in UTC; the time is the same moment
// in the machine's time zone, as Exif times are local.
TvxDateSource MovieCreationTime(uint64_t Seconds);
// An AVI file's 'IDIT' text, such as "Mon Mar 10 15:04:43 2003" or
// "2003:03:10 15:04:43": local time, used as written.
TvxDateSource AviDateTime(std::string_view Text);

// Adds one line per source, then "DateTime=" and the time of the first
// source that has one (none when no source is set); only the lines S keeps.
void AddVideoDates(const TvxExifStream& S, const std::vector<TvxDateSource>& Sources, rtl::TStringList& List);

} // namespace exif
