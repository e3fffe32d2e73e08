// SPDX-License-Identifier: MIT
#include "CaptureTime.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace app {

namespace {

// Reads Width digits of Text at At into Value.
bool Digits(std::string_view Text, size_t At, size_t Width, int32_t& Value) {
  // Fails before reading anything when the field would run past the end of Text, so a name too
  // short for a form never matches.
  if (At + Width > Text.size())
    return false;
  Value = 0;
  for (size_t I = At; I < At + Width; ++I) {
    if (Text[I] < '0' || Text[I] > '9')
      return false;
    // On a non-digit, Value keeps the digits read so far; every caller throws its fields away when
    // this returns false.
    Value = Value * 10 + (Text[I] - '0');
  }
  return true;
}

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Reads Text at At against Form, where '0' stands for a digit and any other
// character for itself; the digits go into Fields in order.
bool ReadForm(std::string_view Text, size_t At, std::string_view Form, TCaptureTime::TFields& F) {
  if (At + Form.size() > Text.size())
    return false;
  // Digit groups fill the fields in this order: year, month, day, hour, minute, second.
  std::array<int32_t*, 6> Order = {&F.Year, &F.Month, &F.Day, &F.Hour, &F.Minute, &F.Second};
  size_t Field = 0;
  for (size_t I = 0; I < Form.size();) {
    if (Form[I] != '0') {
      if (Text[At + I] != Form[I])
        return false;
      ++I;
      continue;
    }
    // The first digit group is four wide and each later one two, so "00000000_000000" reads as 4,
    // 2, 2, then '_', then 2, 2, 2.
    const size_t Width = Field == 0 ? 4 : 2;
    // A form with more than six digit groups fails here instead of reading past the six fields.
    if (Field >= Order.size() || !Digits(Text, At + I, Width, *Order[Field]))
      return false;
    I += Width;
    ++Field;
  }
  return true;
}

bool Plausible(const TCaptureTime::TFields& F) {
  // Rejects digit runs whose fields fall outside these ranges, so they are not taken for a date.
  return F.Year >= 1800 && F.Year <= 2999 && F.Month >= 1 && F.Month <= 12 && F.Day >= 1 && F.Day <= 31 &&
         F.Hour <= 23 && F.Minute <= 59 && F.Second <= 59;
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t Y, int64_t M, int64_t D) {
  // Counts the year from March, so January and February belong to the year before and a leap day
  // falls at the end of the year.
  Y -= M <= 2 ? 1 : 0;
  // Floors the division, so a negative year lands in the era before zero.
  const int64_t Era = (Y >= 0 ? Y : Y - 399) / 400;
  const int64_t YearOfEra = Y - Era * 400;
  const int64_t DayOfYear = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
  const int64_t DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
  // Worked example: 1970-01-01 gives an era of 4, a day of era of 135080 and then 584388 + 135080
  // - 719468 = 0.
  return Era * 146097 + DayOfEra - 719468;
}

TCaptureTime::TFields CivilFromSeconds(int64_t Seconds) {
  // Floors the division, so Rest stays within 0..86399. For example, -1 gives Days -1 and Rest
  // 86399, which is 1969-12-31 23:59:59.
  int64_t Days = Seconds >= 0 ? Seconds / 86400 : (Seconds - 86399) / 86400;
  const int64_t Rest = Seconds - Days * 86400;
  Days += 719468;
  const int64_t Era = (Days >= 0 ? Days : Days - 146096) / 146097;
  const int64_t DayOfEra = Days - Era * 146097;
  const int64_t YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
  const int64_t DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
  // A MonthIndex of 0 is March and 10 is January, matching the March-based year of DaysFromCivil.
  const int64_t MonthIndex = (5 * DayOfYear + 2) / 153;
  const int64_t Month = MonthIndex + (MonthIndex < 10 ? 3 : -9);
  TCaptureTime::TFields F;
  // January and February move back into the next civil year.
  F.Year = static_cast<int32_t>(YearOfEra + Era * 400 + (Month <= 2 ? 1 : 0));
  F.Month = static_cast<int32_t>(Month);
  F.Day = static_cast<int32_t>(DayOfYear - (153 * MonthIndex + 2) / 5 + 1);
  F.Hour = static_cast<int32_t>(Rest / 3600);
  F.Minute = static_cast<int32_t>(Rest / 60 % 60);
  F.Second = static_cast<int32_t>(Rest % 60);
  return F;
}

// "YYYY:MM:DD hh:mm:ss", nothing after it.
std::optional<TCaptureTime::TFields> ParseExifForm(std::string_view Text) {
  TCaptureTime::TFields F;
  // Any text after the seconds, or a short value, leaves Fields empty while Text is still kept.
  if (Text.size() != 19 || !ReadForm(Text, 0, "0000:00:00 00:00:00", F))
    return std::nullopt;
  return F;
}

} // namespace

std::optional<TCaptureTime> TCaptureTime::FromTag(std::string_view Value) {
  // An all-zero or blank value, as an unset clock writes, yields nothing.
  if (std::none_of(Value.begin(), Value.end(), [](char C) { return C >= '1' && C <= '9'; }))
    return std::nullopt;
  TCaptureTime T;
  T.Text = Value;
  // A value not in the exact Exif form keeps its Text, but its Fields stay empty.
  T.Fields = ParseExifForm(Value);
  return T;
}

TCaptureTime TCaptureTime::FromFields(const TFields& F) {
  std::array<char, 32> Buf{};
  // Writes the fields back in the Exif form, so 2024,3,5,7,8,9 becomes "2024:03:05 07:08:09".
  std::snprintf(Buf.data(), Buf.size(), "%04d:%02d:%02d %02d:%02d:%02d", static_cast<int>(F.Year),
                static_cast<int>(F.Month), static_cast<int>(F.Day), static_cast<int>(F.Hour),
                static_cast<int>(F.Minute), static_cast<int>(F.Second));
  TCaptureTime T;
  T.Text = Buf.data();
  T.Fields = F;
  return T;
}

std::optional<TCaptureTime> TCaptureTime::FromFileName(std::string_view Base, bool DateOnly) {
  static constexpr std::string_view WithTime[] = {"00000000_000000", "00000000-000000", "0000-00-00 00.00.00",
                                                  "0000-00-00-00-00-00"};
  static constexpr std::string_view DateAlone[] = {"00000000", "0000-00-00"};
  for (size_t At = 0; At < Base.size(); ++At) {
    // Only a digit with no digit before it starts a match, so a form is never read from the middle
    // of a longer number.
    if (!IsDigit(Base[At]) || (At > 0 && IsDigit(Base[At - 1])))
      continue;
    for (const std::string_view Form : WithTime)
      if (TFields F; ReadForm(Base, At, Form, F) && Plausible(F))
        return FromFields(F);
    // A date-only form also needs DateOnly, and its digits must end where the form ends, so
    // "202401051" is not read as a date.
    for (const std::string_view Form : DateAlone)
      if (TFields F; DateOnly && ReadForm(Base, At, Form, F) &&
                     (At + Form.size() == Base.size() || !IsDigit(Base[At + Form.size()])) && Plausible(F))
        return FromFields(F);
  }
  return std::nullopt;
}

std::optional<TCaptureTime> TCaptureTime::Shifted(int64_t Seconds) const {
  if (!Fields)
    return std::nullopt;
  const TFields& F = *Fields;
  // Converts the time to seconds since 1970 so the shift can be added before converting back.
  const int64_t At = DaysFromCivil(F.Year, F.Month, F.Day) * 86400 + F.Hour * 3600 + F.Minute * 60 + F.Second;
  TCaptureTime T = FromFields(CivilFromSeconds(At + Seconds));
  // The shift is in whole seconds, so the subseconds and the offset carry over unchanged.
  T.SubSeconds = SubSeconds;
  T.OffsetMinutes = OffsetMinutes;
  return T;
}

// Accepts "[+|-][D ]H:MM[:SS]". For example, "-1 2:30" gives -(86400 + 9000) = -95400.
std::optional<int64_t> ParseShift(std::string_view Text) {
  int64_t Sign = 1;
  if (!Text.empty() && (Text.front() == '+' || Text.front() == '-')) {
    Sign = Text.front() == '-' ? -1 : 1;
    Text.remove_prefix(1);
  }
  int64_t Days = 0;
  if (const size_t Blank = Text.find(' '); Blank != std::string_view::npos) {
    int32_t D = 0;
    // The days take one to five digits before the blank.
    if (Blank == 0 || Blank > 5 || !Digits(Text, 0, Blank, D))
      return std::nullopt;
    Days = D;
    Text.remove_prefix(Blank + 1);
  }
  // Hours of one or two digits, then ":MM" and perhaps ":SS".
  const size_t Colon = Text.find(':');
  int32_t H = 0, M = 0, S = 0;
  // A missing colon gives npos, which is greater than 2, so the value fails; the hours take one or
  // two digits.
  if (Colon == 0 || Colon > 2 || !Digits(Text, 0, Colon, H))
    return std::nullopt;
  Text.remove_prefix(Colon);
  // The rest must be exactly ":MM" or exactly ":SS"-ended ":MM:SS", and anything longer fails.
  const bool Short = Text.size() == 3 && Text[0] == ':' && Digits(Text, 1, 2, M);
  const bool Long =
      Text.size() == 6 && Text[0] == ':' && Text[3] == ':' && Digits(Text, 1, 2, M) && Digits(Text, 4, 2, S);
  if ((!Short && !Long) || M > 59 || S > 59)
    return std::nullopt;
  return Sign * (Days * 86400 + H * 3600 + M * 60 + S);
}

} // namespace app
