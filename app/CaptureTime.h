// SPDX-License-Identifier: MIT
// The date and time a file is named after, read once from its tag's text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {

struct TCaptureTime {
  // The tag's value as it stands. A name is built from this text, so that a
  // value in any other form names a file as it always has.
  std::string Text;
  // The fields, when Text has the Exif form "YYYY:MM:DD hh:mm:ss".
  struct TFields {
    int32_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
    bool operator==(const TFields&) const = default;
  };
  std::optional<TFields> Fields;
  std::string SubSeconds;               // digits after the seconds, when known
  std::optional<int32_t> OffsetMinutes; // from UTC, when known

  // The time a value holds, or nothing for a value that is no date: an
  // unset camera clock writes zeros or blanks, so a value without a digit
  // other than 0 holds none.
  static std::optional<TCaptureTime> FromTag(std::string_view Value);
  // The time written in a file's name part in one of the common forms
  // (20210601_100000, 20210601-100000, 2021-06-01 10.00.00,
  // 2021-06-01-10-00-00); with DateOnly, a date alone (20210601,
  // 2021-06-01) gives midnight.
  static std::optional<TCaptureTime> FromFileName(std::string_view Base, bool DateOnly);
  // From fields: Text in the Exif form.
  static TCaptureTime FromFields(const TFields& F);

  // The time Seconds later (earlier when negative); months and years roll
  // over. Only a time with fields can be shifted.
  std::optional<TCaptureTime> Shifted(int64_t Seconds) const;
};

// "[+|-][DAYS ]HH:MM[:SS]" in seconds, or nothing when Text is not one.
std::optional<int64_t> ParseShift(std::string_view Text);

} // namespace app
