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
  };
  std::optional<TFields> Fields;
  std::string SubSeconds;               // digits after the seconds, when known
  std::optional<int32_t> OffsetMinutes; // from UTC, when known

  // The time a value holds, or nothing for a value that is no date: an
  // unset camera clock writes zeros or blanks, so a value without a digit
  // other than 0 holds none.
  static std::optional<TCaptureTime> FromTag(std::string_view Value);
};

} // namespace app
