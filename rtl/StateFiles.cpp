// SPDX-License-Identifier: MIT
#include "StateFiles.h"

#include <chrono>
#include <cstdio>

namespace rtl {

// Implemented per platform: the number of this process.
long ProcessId() noexcept;

std::string UniqueTimeName() {
  using namespace std::chrono;
  const auto Now = time_point_cast<nanoseconds>(system_clock::now());
  // floor rounds down, so the time within the day stays between 0 and 24 hours even before 1970;
  // hh_mm_ss splits that remainder down to nanoseconds.
  const auto Day = floor<days>(Now);
  const year_month_day Date(Day);
  const hh_mm_ss Time(Now - Day);
  char Buf[64] = {};
  // The fields are zero-padded to fixed widths so that names sort by time, e.g.
  // "20261213T063000.123456789Z-4242".
  std::snprintf(Buf, sizeof Buf, "%04d%02u%02uT%02d%02d%02d.%09lldZ-%ld", static_cast<int>(Date.year()),
                static_cast<unsigned>(Date.month()), static_cast<unsigned>(Date.day()),
                static_cast<int>(Time.hours().count()), static_cast<int>(Time.minutes().count()),
                static_cast<int>(Time.seconds().count()), static_cast<long long>(Time.subseconds().count()),
                static_cast<long>(ProcessId()));
  return Buf;
}

} // namespace rtl
