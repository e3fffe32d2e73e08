// SPDX-License-Identifier: MIT
#include "../LocalTime.h"

#include <ctime>

namespace rtl {

// The C run-time's own rules: TZ when it is set ("UTC0", "JST-9"), else the
// time zone Windows is set to. It refuses times before 1970.
std::optional<TLocalTime> LocalTimeFromUnix(int64_t Seconds) {
  const auto T = static_cast<__time64_t>(Seconds);
  ::_tzset();
  std::tm Tm{};
  if (::_localtime64_s(&Tm, &T) != 0)
    return std::nullopt;
  return TLocalTime{Tm.tm_year + 1900, Tm.tm_mon + 1, Tm.tm_mday, Tm.tm_hour, Tm.tm_min, Tm.tm_sec};
}

} // namespace rtl
