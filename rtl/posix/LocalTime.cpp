// SPDX-License-Identifier: MIT
#include "../LocalTime.h"

#include <ctime>
#include <limits>

namespace rtl {

std::optional<TLocalTime> LocalTimeFromUnix(int64_t Seconds) {
  if (Seconds < std::numeric_limits<time_t>::min() || Seconds > std::numeric_limits<time_t>::max())
    return std::nullopt;
  const auto T = static_cast<time_t>(Seconds);
  // localtime_r need not look at TZ again; tzset does.
  ::tzset();
  std::tm Tm{};
  if (::localtime_r(&T, &Tm) == nullptr)
    return std::nullopt;
  return TLocalTime{Tm.tm_year + 1900, Tm.tm_mon + 1, Tm.tm_mday, Tm.tm_hour, Tm.tm_min, Tm.tm_sec};
}

} // namespace rtl
