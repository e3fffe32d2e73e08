// SPDX-License-Identifier: MIT
// The C library's local time through the run-time layer, under the time
// zones the video tests use.
#include "rtl/LocalTime.h"

#include "ExifFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>

namespace rtl {

bool operator==(const TLocalTime& A, const TLocalTime& B) {
  return A.Year == B.Year && A.Month == B.Month && A.Day == B.Day && A.Hour == B.Hour &&
         A.Minute == B.Minute && A.Second == B.Second;
}

std::ostream& operator<<(std::ostream& Os, const TLocalTime& T) {
  return Os << T.Year << '-' << T.Month << '-' << T.Day << ' ' << T.Hour << ':' << T.Minute << ':'
            << T.Second;
}

namespace {

TEST(LocalTimeTest, FollowsTZ) {
  struct TCase {
    const char* Zone;
    int64_t Seconds;
    TLocalTime Expected;
  } const Cases[] = {
      {"UTC0", 0, {1970, 1, 1, 0, 0, 0}},
      {"JST-9", 0, {1970, 1, 1, 9, 0, 0}},
      {"UTC0", 1625389687, {2021, 7, 4, 9, 8, 7}},
      {"JST-9", 1625389687, {2021, 7, 4, 18, 8, 7}},
      {"EST5", 1625389687, {2021, 7, 4, 4, 8, 7}},
      // A leap day, and the day a JST clock passes it.
      {"UTC0", 951825599, {2000, 2, 29, 11, 59, 59}},
      {"JST-9", 951836400, {2000, 3, 1, 0, 0, 0}},
      {"UTC0", 4102444800, {2100, 1, 1, 0, 0, 0}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Zone << " " << C.Seconds);
    const fixture::TTimeZone Zone(C.Zone);
    const std::optional<TLocalTime> T = LocalTimeFromUnix(C.Seconds);
    ASSERT_TRUE(T.has_value());
    EXPECT_EQ(*T, C.Expected);
  }
}

// The zone is read again on every call, not once per process.
TEST(LocalTimeTest, AChangedZoneCountsAtOnce) {
  std::optional<TLocalTime> First, Second;
  {
    const fixture::TTimeZone Zone("UTC0");
    First = LocalTimeFromUnix(3600);
  }
  {
    const fixture::TTimeZone Zone("JST-9");
    Second = LocalTimeFromUnix(3600);
  }
  ASSERT_TRUE(First && Second);
  EXPECT_EQ(First->Hour, 1);
  EXPECT_EQ(Second->Hour, 10);
}

// Times the C library cannot convert give nothing; they never fail otherwise.
TEST(LocalTimeTest, TimesOutOfRangeGiveNothing) {
  const fixture::TTimeZone Zone("UTC0");
  EXPECT_FALSE(LocalTimeFromUnix(INT64_MAX).has_value());
  EXPECT_FALSE(LocalTimeFromUnix(INT64_MIN).has_value());
  // Before 1970: the POSIX library converts, Windows' C run-time refuses.
  if (const std::optional<TLocalTime> T = LocalTimeFromUnix(-1)) {
    EXPECT_EQ(*T, (TLocalTime{1969, 12, 31, 23, 59, 59}));
  }
}

} // namespace
} // namespace rtl
