// SPDX-License-Identifier: MIT
#include "vxVideoDates.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace exif {

namespace {

// From 1904-01-01 to 1970-01-01: 66 years, 17 of them leap years.
constexpr int64_t Seconds1904To1970 = (66 * 365 + 17) * int64_t{86400};
// 9999-12-31 23:59:59 UTC, the last time a four-digit year can show.
constexpr int64_t LastUnixSecond = 253402300799;

bool IsDate(const rtl::TLocalTime& T) {
  return T.Year >= 1 && T.Year <= 9999 && T.Month >= 1 && T.Month <= 12 && T.Day >= 1 && T.Day <= 31 &&
         T.Hour >= 0 && T.Hour <= 23 && T.Minute >= 0 && T.Minute <= 59 && T.Second >= 0 && T.Second <= 60;
}

// "YYYY:MM:DD HH:MM:SS", as Exif writes its dates.
std::string DateText(const rtl::TLocalTime& T) {
  std::array<char, 20> Text{};
  const auto Put = [&](size_t At, int32_t Value, size_t Width) {
    for (size_t I = Width; I > 0; --I, Value /= 10)
      Text[At + I - 1] = static_cast<char>('0' + Value % 10);
  };
  Put(0, T.Year, 4);
  Put(5, T.Month, 2);
  Put(8, T.Day, 2);
  Put(11, T.Hour, 2);
  Put(14, T.Minute, 2);
  Put(17, T.Second, 2);
  Text[4] = Text[7] = Text[13] = Text[16] = ':';
  Text[10] = ' ';
  return {Text.data(), 19};
}

// The calendar date and time of day in UTC of Seconds since 1970, for
// years 1 to 9999 (days from the civil calendar, counted in eras of 400
// years).
rtl::TLocalTime UtcFromUnix(int64_t Seconds) {
  const int64_t Days = (Seconds >= 0 ? Seconds : Seconds - 86399) / 86400;
  const int64_t InDay = Seconds - Days * 86400;
  const int64_t Z = Days + 719468;
  const int64_t Era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const int64_t DayOfEra = Z - Era * 146097;
  const int64_t YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
  const int64_t DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
  const int64_t MonthFromMarch = (5 * DayOfYear + 2) / 153;
  const int64_t Month = MonthFromMarch < 10 ? MonthFromMarch + 3 : MonthFromMarch - 9;
  return {static_cast<int32_t>(YearOfEra + Era * 400 + (Month <= 2 ? 1 : 0)),
          static_cast<int32_t>(Month),
          static_cast<int32_t>(DayOfYear - (153 * MonthFromMarch + 2) / 5 + 1),
          static_cast<int32_t>(InDay / 3600),
          static_cast<int32_t>(InDay / 60 % 60),
          static_cast<int32_t>(InDay % 60)};
}

// Reads a date text from left to right.
class TCursor {
public:
  explicit TCursor(std::string_view AText) noexcept : Text(AText) {}

  // MinDigits to MaxDigits decimal digits.
  bool Number(size_t MinDigits, size_t MaxDigits, int32_t& Value) {
    size_t N = 0;
    Value = 0;
    for (; N < MaxDigits && At < Text.size() && std::isdigit(static_cast<unsigned char>(Text[At])) != 0; ++N)
      Value = Value * 10 + (Text[At++] - '0');
    return N >= MinDigits;
  }
  // One character of OneOf.
  bool Char(std::string_view OneOf) {
    if (At >= Text.size() || OneOf.find(Text[At]) == std::string_view::npos)
      return false;
    ++At;
    return true;
  }
  void Spaces() {
    while (At < Text.size() && Text[At] == ' ')
      ++At;
  }
  // Three letters, such as a weekday's or a month's name.
  std::string_view Letters() {
    const std::string_view Word = Text.substr(At, 3);
    At += Word.size();
    return Word;
  }

private:
  std::string_view Text;
  size_t At = 0;
};

// "HH:MM:SS".
bool ReadClock(TCursor& C, rtl::TLocalTime& T) {
  return C.Number(2, 2, T.Hour) && C.Char(":") && C.Number(2, 2, T.Minute) && C.Char(":") &&
         C.Number(2, 2, T.Second);
}

// "YYYY-MM-DDTHH:MM:SS" with "-", ":" or "/" between the parts of the date
// and "T" or a space before the time; whatever follows (fractions of a
// second, an offset) is left aside.
std::optional<rtl::TLocalTime> ParseNumericDate(std::string_view Text) {
  TCursor C(Text);
  rtl::TLocalTime T;
  if (C.Number(4, 4, T.Year) && C.Char("-:/") && C.Number(2, 2, T.Month) && C.Char("-:/") &&
      C.Number(2, 2, T.Day) && C.Char("T ") && ReadClock(C, T) && IsDate(T))
    return T;
  return std::nullopt;
}

// The month of a three-letter English name, in any case; 0 for none.
int32_t MonthOfName(std::string_view Name) {
  static constexpr std::string_view Names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                               "jul", "aug", "sep", "oct", "nov", "dec"};
  std::string Lower(Name);
  for (char& Ch : Lower)
    Ch = static_cast<char>(std::tolower(static_cast<unsigned char>(Ch)));
  const auto* It = std::find(std::begin(Names), std::end(Names), Lower);
  return It == std::end(Names) ? 0 : static_cast<int32_t>(It - std::begin(Names)) + 1;
}

// C's asctime form, "Mon Mar 10 15:04:43 2003" (the day may be padded
// with a space).
std::optional<rtl::TLocalTime> ParseAscTime(std::string_view Text) {
  TCursor C(Text);
  rtl::TLocalTime T;
  C.Letters();
  C.Spaces();
  T.Month = MonthOfName(C.Letters());
  C.Spaces();
  if (!C.Number(1, 2, T.Day) || !C.Char(" ") || !ReadClock(C, T))
    return std::nullopt;
  C.Spaces();
  if (C.Number(4, 4, T.Year) && IsDate(T))
    return T;
  return std::nullopt;
}

// Text without its control characters, as ASCII values are shown.
std::string Printable(std::string_view Text) {
  std::string R;
  for (const char Ch : Text)
    if (static_cast<uint8_t>(Ch) >= 32)
      R += Ch;
  return R;
}

} // namespace

TvxDateSource AppleCreationDate(std::string_view Text) {
  std::string Value = Printable(Text);
  std::optional<rtl::TLocalTime> Time = ParseNumericDate(Value);
  return {AppleCreationDateName, std::move(Value), Time};
}

TvxDateSource MovieCreationTime(uint64_t Seconds) {
  if (Seconds == 0)
    return {MovieCreationTimeName, "0000:00:00 00:00:00", std::nullopt};
  if (Seconds > static_cast<uint64_t>(LastUnixSecond + Seconds1904To1970))
    return {MovieCreationTimeName, std::to_string(Seconds), std::nullopt};
  const int64_t Unix = static_cast<int64_t>(Seconds) - Seconds1904To1970;
  std::optional<rtl::TLocalTime> Local = rtl::LocalTimeFromUnix(Unix);
  if (Local && !IsDate(*Local))
    Local.reset(); // a time zone moved it out of four-digit years
  return {MovieCreationTimeName, DateText(UtcFromUnix(Unix)), Local};
}

TvxDateSource AviDateTime(std::string_view Text) {
  std::string Value = Printable(Text);
  std::optional<rtl::TLocalTime> Time = ParseAscTime(Value);
  if (!Time)
    Time = ParseNumericDate(Value);
  return {AviDateTimeName, std::move(Value), Time};
}

void AddVideoDates(const TvxExifStream& S, const std::vector<TvxDateSource>& Sources,
                   rtl::TStringList& List) {
  for (const TvxDateSource& Source : Sources)
    if (S.Keeps(Source.Name))
      List.Add(std::string(Source.Name).append("=").append(Source.Value));
  const auto Used = std::find_if(Sources.begin(), Sources.end(),
                                 [](const TvxDateSource& Source) { return Source.Time.has_value(); });
  if (Used != Sources.end() && S.Keeps("DateTime"))
    List.Add("DateTime=" + DateText(*Used->Time));
}

} // namespace exif
