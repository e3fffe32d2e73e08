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

// "YYYY-MM-DD hh-mm-ss": the date as the two built-in layouts write it
// (":" would be illegal in a Windows name).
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
  std::string Name; // what the first "%n" matched
};

// What one token takes of a name. "%n" and, without a date, "%f" take a
// run of any length; the others a fixed text or a fixed number of digits.
struct TTokenRule {
  enum class TRun : uint8_t { Text, Digits, AnyRun, DigitRun };
  TRun Run = TRun::Text;
  std::string Text; // the text, or the digits a date field must show
  size_t Width = 0; // for TRun::Digits
};

TTokenRule RuleOf(const TNameToken& T, const TMatch& M) {
  using TRun = TTokenRule::TRun;
  switch (T.Kind) {
  case TKind::Text:
    return {TRun::Text, T.Text, 0};
  case TKind::Tag:
    return {TRun::Text, std::string(M.Tag), 0};
  case TKind::Name:
    return {TRun::AnyRun, {}, 0};
  case TKind::SubSeconds:
    return M.Date != nullptr ? TTokenRule{TRun::Text, M.Date->SubSeconds, 0}
                             : TTokenRule{TRun::DigitRun, {}, 0};
  default:
    return {TRun::Digits, M.Date != nullptr ? FieldText(T.Kind, *M.Date->Fields) : std::string(),
            T.Kind == TKind::Year ? 4U : 2U};
  }
}

// Whether a token of fixed size fits at the start of S.
bool FixedFits(std::string_view S, const TTokenRule& R) {
  if (R.Run == TTokenRule::TRun::Text)
    return S.starts_with(R.Text);
  return S.size() >= R.Width &&
         std::all_of(S.begin(), S.begin() + static_cast<std::ptrdiff_t>(R.Width), IsDigit) &&
         (R.Text.empty() || S.substr(0, R.Width) == R.Text);
}

size_t FixedSize(const TTokenRule& R) { return R.Run == TTokenRule::TRun::Text ? R.Text.size() : R.Width; }

constexpr size_t NoEnd = std::string_view::npos;

// Which tails of a name the tokens from each index on match. Filled from
// the last token back, each cell once, so a name is matched in
// O(tokens * length) whatever the pattern: trying every split of every
// run instead grows exponentially with the runs.
class TTailTable {
public:
  TTailTable(std::string_view AName, std::span<const TNameToken> Tokens, const TMatch& M);
  // The first position at or after P from which tokens I.. match the rest
  // of the name, or NoEnd.
  size_t FirstFit(size_t I, size_t P) const { return Cells[I * Stride + P]; }
  const TTokenRule& Rule(size_t I) const { return Rules[I]; }

private:
  bool Fits(size_t I, size_t P, size_t DigitsEnd) const;
  std::string_view Name;
  size_t Stride;
  std::vector<TTokenRule> Rules;
  std::vector<size_t> Cells;
};

TTailTable::TTailTable(std::string_view AName, std::span<const TNameToken> Tokens, const TMatch& M)
    : Name(AName), Stride(AName.size() + 1), Cells((Tokens.size() + 1) * Stride, NoEnd) {
  for (const TNameToken& T : Tokens)
    Rules.push_back(RuleOf(T, M));
  // Past the last token only the end of the name is left.
  for (size_t P = 0; P < Stride; ++P)
    Cells[Tokens.size() * Stride + P] = Name.size();
  for (size_t I = Tokens.size(); I-- > 0;) {
    size_t Next = NoEnd;
    size_t DigitsEnd = Name.size(); // where the digits from P on end
    for (size_t P = Stride; P-- > 0;) {
      if (P < Name.size() && !IsDigit(Name[P]))
        DigitsEnd = P;
      if (Fits(I, P, DigitsEnd))
        Next = P;
      Cells[I * Stride + P] = Next;
    }
  }
}

bool TTailTable::Fits(size_t I, size_t P, size_t DigitsEnd) const {
  using TRun = TTokenRule::TRun;
  const TTokenRule& R = Rules[I];
  const size_t Rest = FirstFit(I + 1, P);
  switch (R.Run) {
  case TRun::AnyRun:
    return Rest != NoEnd;
  case TRun::DigitRun:
    return Rest != NoEnd && Rest <= DigitsEnd;
  default:
    return FixedFits(Name.substr(P), R) && FirstFit(I + 1, P + FixedSize(R)) == P + FixedSize(R);
  }
}

// Whether S matches the tokens; M.Name takes what the first "%n" matched.
// Where several splits match, each run takes the shortest that lets the
// rest match, the first run first.
bool MatchTokens(std::string_view S, std::span<const TNameToken> T, TMatch& M) {
  const TTailTable Table(S, T, M);
  if (Table.FirstFit(0, 0) != 0)
    return false;
  bool NameTaken = false;
  for (size_t I = 0, P = 0; I < T.size(); ++I) {
    const TTokenRule& R = Table.Rule(I);
    const bool IsRun = R.Run == TTokenRule::TRun::AnyRun || R.Run == TTokenRule::TRun::DigitRun;
    const size_t End = IsRun ? Table.FirstFit(I + 1, P) : P + FixedSize(R);
    if (T[I].Kind == TKind::Name && !NameTaken) {
      M.Name = S.substr(P, End - P);
      NameTaken = true;
    }
    P = End;
  }
  return true;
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
