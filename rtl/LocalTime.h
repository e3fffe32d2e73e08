// SPDX-License-Identifier: MIT
// Clock times in the machine's local time zone: the C library's time-zone
// rules (TZ where it is set) applied to a point in time given in UTC. The
// platform implementation lives in posix/ or win32/.
#pragma once

#include <cstdint>
#include <optional>

namespace rtl {

// A calendar date and time of day, as a clock shows it.
struct TLocalTime {
  int32_t Year = 0;
  int32_t Month = 0; // 1 to 12
  int32_t Day = 0;   // 1 to 31
  int32_t Hour = 0;
  int32_t Minute = 0;
  int32_t Second = 0; // 0 to 60, a leap second included
};

// The local time of Seconds since 1970-01-01 00:00:00 UTC, under the time
// zone in force now (TZ is read again on every call); nothing when the C
// library cannot convert it (out of its range, or before 1970 where the
// library refuses such times).
std::optional<TLocalTime> LocalTimeFromUnix(int64_t Seconds);

} // namespace rtl
