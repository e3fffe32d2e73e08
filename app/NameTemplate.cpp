// SPDX-License-Identifier: MIT
#include "NameTemplate.h"

#include "Settings.h"
#include "rtl/FileNames.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <span>
#include <system_error>

namespace app {

namespace {

using TKind = TNameToken::TKind;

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

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// "YYYY-MM-DD hh-mm-ss": the date as the text's layouts write it.
bool IsStamp(std::string_view S) {
  static constexpr std::string_view Form = "0000-00-00 00-00-00";
  if (S.size() < Form.size())
    return false;
  for (size_t I = 0; I < Form.size(); ++I)
    if (Form[I] == '0' ? !IsDigit(S[I]) : S[I] != Form[I])
      return false;
  return true;
}

// The length of the counter text at the start of S, or 0.
size_t CounterAtStart(std::string_view S) {
  const size_t Close = S.find(") ");
  return Close != std::string_view::npos && IsCounterOrEmpty(S.substr(0, Close + 2)) ? Close + 2 : 0;
}

int32_t FieldValue(TKind K, const TCaptureTime::TFields& F) {
  switch (K) {
  case TKind::Year:
    return F.Year;
  case TKind::Month:
    return F.Month;
  case TKind::Day:
    return F.Day;
  case TKind::Hour:
    return F.Hour;
  case TKind::Minute:
    return F.Minute;
  default:
    return F.Second;
  }
}

bool IsDateField(TKind K) { return K >= TKind::Year && K <= TKind::Second; }

std::string FieldText(TKind K, const TCaptureTime::TFields& F) {
  std::array<char, 16> Buf{};
  std::snprintf(Buf.data(), Buf.size(), K == TKind::Year ? "%04d" : "%02d",
                static_cast<int>(FieldValue(K, F)));
  return Buf.data();
}

// How a name is matched against a pattern: with a date, its fields must
// be that date's; without, any digits of the right width do.
struct TMatch {
  const TCaptureTime* Date = nullptr;
  std::string_view Tag;
  std::string Name; // what "%n" matched
};

bool MatchTokens(std::string_view S, std::span<const TNameToken> T, TMatch& M);

bool MatchField(std::string_view S, std::span<const TNameToken> T, TMatch& M) {
  const size_t Width = T.front().Kind == TKind::Year ? 4 : 2;
  if (S.size() < Width || !std::all_of(S.begin(), S.begin() + static_cast<std::ptrdiff_t>(Width), IsDigit))
    return false;
  if (M.Date != nullptr && S.substr(0, Width) != FieldText(T.front().Kind, *M.Date->Fields))
    return false;
  return MatchTokens(S.substr(Width), T.subspan(1), M);
}

// "%n" and, without a date, "%f" match any run of characters or digits,
// the shortest first.
bool MatchAnyRun(std::string_view S, std::span<const TNameToken> T, TMatch& M, bool DigitsOnly) {
  for (size_t N = 0; N <= S.size(); ++N) {
    if (N > 0 && DigitsOnly && !IsDigit(S[N - 1]))
      return false;
    if (MatchTokens(S.substr(N), T.subspan(1), M)) {
      if (T.front().Kind == TKind::Name)
        M.Name = S.substr(0, N);
      return true;
    }
  }
  return false;
}

bool MatchText(std::string_view S, std::string_view Text, std::span<const TNameToken> T, TMatch& M) {
  return S.starts_with(Text) && MatchTokens(S.substr(Text.size()), T.subspan(1), M);
}

bool MatchTokens(std::string_view S, std::span<const TNameToken> T, TMatch& M) {
  if (T.empty())
    return S.empty();
  switch (T.front().Kind) {
  case TKind::Text:
    return MatchText(S, T.front().Text, T, M);
  case TKind::Tag:
    return MatchText(S, M.Tag, T, M);
  case TKind::SubSeconds:
    return M.Date != nullptr ? MatchText(S, M.Date->SubSeconds, T, M) : MatchAnyRun(S, T, M, true);
  case TKind::Name:
    return MatchAnyRun(S, T, M, false);
  default:
    return MatchField(S, T, M);
  }
}

// A pattern's name may end in a counter the run added.
bool MatchWithCounter(std::string_view Base, std::span<const TNameToken> T, TMatch& M) {
  if (MatchTokens(Base, T, M))
    return true;
  const size_t Open = Base.rfind(" (");
  return Open != std::string_view::npos && IsCounterOrEmpty(Base.substr(Open)) &&
         MatchTokens(Base.substr(0, Open), T, M);
}

std::optional<TKind> KindOfField(char C) {
  switch (C) {
  case 'Y':
    return TKind::Year;
  case 'm':
    return TKind::Month;
  case 'd':
    return TKind::Day;
  case 'H':
    return TKind::Hour;
  case 'M':
    return TKind::Minute;
  case 'S':
    return TKind::Second;
  case 'f':
    return TKind::SubSeconds;
  case 'n':
    return TKind::Name;
  case 't':
    return TKind::Tag;
  default:
    return std::nullopt;
  }
}

void AddText(std::vector<TNameToken>& Tokens, char C) {
  if (Tokens.empty() || Tokens.back().Kind != TKind::Text)
    Tokens.push_back({TKind::Text, {}});
  Tokens.back().Text.push_back(C);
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

TNameTemplate TNameTemplate::FromSettings() {
  if (!Settings.FormatTokens.empty())
    return TNameTemplate(TLayout::Pattern, Settings.FormatTokens);
  return TNameTemplate(Settings.UsePrefix ? TLayout::NameThenDate : TLayout::DateThenName,
                       Settings.FormatTokens);
}

std::optional<std::vector<TNameToken>> TNameTemplate::ParsePattern(std::string_view Pattern,
                                                                   std::string& Why) {
  std::vector<TNameToken> Tokens;
  for (size_t I = 0; I < Pattern.size(); ++I) {
    if (Pattern[I] != '%') {
      AddText(Tokens, Pattern[I]);
      continue;
    }
    if (++I == Pattern.size()) {
      Why = "it ends in a lone '%'";
      return std::nullopt;
    }
    if (Pattern[I] == '%') {
      AddText(Tokens, '%');
    } else if (const std::optional<TKind> K = KindOfField(Pattern[I])) {
      Tokens.push_back({*K, {}});
    } else {
      Why = std::string("it holds the unknown field '%") + Pattern[I] + "'";
      return std::nullopt;
    }
  }
  if (rtl::HoldsPathSeparator(Pattern))
    Why = "it holds a path separator";
  else if (std::none_of(Tokens.begin(), Tokens.end(),
                        [](const TNameToken& T) { return IsDateField(T.Kind); }))
    Why = "it holds no date field";
  if (!Why.empty())
    return std::nullopt;
  return Tokens;
}

std::optional<std::vector<TNameToken>> TNameTemplate::ParseFolder(std::string_view Pattern,
                                                                  std::string& Why) {
  std::vector<TNameToken> Tokens;
  for (size_t I = 0; I < Pattern.size(); ++I) {
    if (Pattern[I] != '%' || (I + 1 < Pattern.size() && Pattern[I + 1] == '%')) {
      AddText(Tokens, Pattern[I]);
      I += Pattern[I] == '%' ? 1U : 0U;
      continue;
    }
    const std::optional<TKind> K = I + 1 < Pattern.size() ? KindOfField(Pattern[I + 1]) : std::nullopt;
    if (!K || !IsDateField(*K)) {
      Why = "a folder takes only the date fields %Y %m %d %H %M %S and %%";
      return std::nullopt;
    }
    Tokens.push_back({*K, {}});
    ++I;
  }
  if (Tokens.empty())
    Why = "it is empty";
  if (!Why.empty())
    return std::nullopt;
  return Tokens;
}

std::string TNameTemplate::FolderFor(const std::vector<TNameToken>& Tokens, const TCaptureTime& Date) {
  std::string R;
  for (const TNameToken& T : Tokens) {
    if (T.Kind != TKind::Text && !Date.Fields)
      return {};
    R.append(T.Kind == TKind::Text ? T.Text : FieldText(T.Kind, *Date.Fields));
  }
  return R;
}

std::string TNameTemplate::Build(const TNameParts& Parts, const TCaptureTime& Date, int32_t Counter) const {
  const std::string Count = CounterText(Counter);
  std::string R;
  if (Layout == TLayout::Pattern) {
    for (const TNameToken& T : Tokens)
      if (T.Kind == TKind::Text)
        R.append(T.Text);
      else if (T.Kind == TKind::SubSeconds)
        R.append(Date.SubSeconds);
      else if (T.Kind == TKind::Name || T.Kind == TKind::Tag)
        R.append(T.Kind == TKind::Name ? Parts.Base : Parts.Tag);
      else
        R.append(FieldText(T.Kind, *Date.Fields));
    return R.append(Count);
  }
  const std::string_view NamePart = Parts.Tag.empty() ? Parts.Base : Parts.Tag;
  const std::string DateText = DateForName(Date);
  if (Layout == TLayout::NameThenDate)
    R.append(NamePart).append(" ").append(DateText).append(Count);
  else
    R.append(DateText).append(Count).append(" ").append(NamePart);
  return R;
}

// With the date in front only the date and the blank after it are looked
// for, as the name part after it may be anything.
bool TNameTemplate::Carries(const TNameParts& Parts, const TCaptureTime& Date) const {
  const std::string_view Base = Parts.Base;
  if (Layout == TLayout::Pattern) {
    TMatch M{&Date, Parts.Tag, {}};
    return Date.Fields && MatchWithCounter(Base, Tokens, M);
  }
  const std::string DateText = DateForName(Date);
  if (Layout == TLayout::DateThenName)
    return Base.substr(0, DateText.size()) == DateText &&
           (Base.size() == DateText.size() || Base[DateText.size()] == ' ');
  for (size_t At = Base.find(DateText); At != std::string_view::npos; At = Base.find(DateText, At + 1))
    if ((At == 0 || Base[At - 1] == ' ') && IsCounterOrEmpty(Base.substr(At + DateText.size())))
      return true;
  return false;
}

std::optional<std::string> TNameTemplate::Unstamped(std::string_view Base) const {
  if (Layout == TLayout::Pattern) {
    TMatch M{nullptr, Settings.Tag, {}};
    if (MatchWithCounter(Base, Tokens, M))
      return M.Name;
    return std::nullopt;
  }
  constexpr size_t StampSize = 19;
  if (Layout == TLayout::DateThenName) {
    if (!IsStamp(Base))
      return std::nullopt;
    std::string_view Rest = Base.substr(StampSize);
    Rest.remove_prefix(CounterAtStart(Rest));
    if (Rest.size() < 2 || Rest.front() != ' ')
      return std::nullopt;
    return std::string(Rest.substr(1));
  }
  for (size_t At = Base.rfind(' '); At != std::string_view::npos && At > 0; At = Base.rfind(' ', At - 1))
    if (IsStamp(Base.substr(At + 1)) && IsCounterOrEmpty(Base.substr(At + 1 + StampSize)))
      return std::string(Base.substr(0, At));
  return std::nullopt;
}

} // namespace app
