// SPDX-License-Identifier: MIT
#include "NameTemplate.h"

#include "Settings.h"

#include <charconv>
#include <system_error>

namespace app {

namespace {

// Empty, or a counter text the run itself writes.
bool IsCounterOrEmpty(std::string_view Text) {
  if (Text.empty())
    return true;
  if (Text.size() < 5 || Text.substr(0, 2) != " (" || Text.substr(Text.size() - 2) != ") ")
    return false;
  int32_t N = 0;
  const std::string_view Digits = Text.substr(2, Text.size() - 4);
  const auto [End, Ec] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), N);
  return Ec == std::errc() && End == Digits.data() + Digits.size() && N <= LastCounter &&
         CounterText(N) == Text;
}

} // namespace

std::string CounterText(int32_t N) { return N <= 1 ? std::string() : " (" + std::to_string(N) + ") "; }

std::string DateForName(const TCaptureTime& Date) {
  std::string R = Date.Text;
  for (char& C : R)
    if (C == ':' || C == '/' || C == '\\')
      C = '-';
  return R;
}

TNameTemplate TNameTemplate::FromSettings() noexcept {
  return TNameTemplate(Settings.UsePrefix ? TLayout::NameThenDate : TLayout::DateThenName);
}

std::string TNameTemplate::Build(std::string_view NamePart, std::string_view DateText,
                                 int32_t Counter) const {
  const std::string Count = CounterText(Counter);
  std::string R;
  if (Layout == TLayout::NameThenDate)
    R.append(NamePart).append(" ").append(DateText).append(Count);
  else
    R.append(DateText).append(Count).append(" ").append(NamePart);
  return R;
}

// With the date in front only the date and the blank after it are looked
// for, as the name part after it may be anything.
bool TNameTemplate::Carries(std::string_view Base, std::string_view DateText) const {
  if (Layout == TLayout::DateThenName)
    return Base.substr(0, DateText.size()) == DateText &&
           (Base.size() == DateText.size() || Base[DateText.size()] == ' ');
  for (size_t At = Base.find(DateText); At != std::string_view::npos; At = Base.find(DateText, At + 1))
    if ((At == 0 || Base[At - 1] == ' ') && IsCounterOrEmpty(Base.substr(At + DateText.size())))
      return true;
  return false;
}

} // namespace app
