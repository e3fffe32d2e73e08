// SPDX-License-Identifier: MIT
// How a new name is laid out, and how a name the layout built is known
// again. The two built-in layouts put the name part before the date and,
// with "/s", after it; "--format" gives a pattern of fields instead.
#pragma once

#include "CaptureTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Empty for N <= 1, otherwise " (N) ".
std::string CounterText(int32_t N);

// The highest counter a name is given.
inline constexpr int32_t LastCounter = 998;

// The date as it stands in a name: every ':', '/' and '\' becomes '-', so
// that no date can lead into another directory.
std::string DateForName(const TCaptureTime& Date);

// One piece of a "--format" pattern.
struct TNameToken {
  enum class TKind : uint8_t { Text, Year, Month, Day, Hour, Minute, Second, SubSeconds, Name, Tag };
  TKind Kind = TKind::Text;
  std::string Text; // for TKind::Text
};

// What a name is built from besides the date.
struct TNameParts {
  std::string_view Base; // the file's own name part
  std::string_view Tag;  // "-t", or empty
};

class TNameTemplate {
public:
  // The layout the settings choose.
  static TNameTemplate FromSettings();
  // The tokens of a "--format" pattern; nothing, with Why, for one that
  // holds no date field, an unknown field or a path separator.
  static std::optional<std::vector<TNameToken>> ParsePattern(std::string_view Pattern, std::string& Why);

  // The tokens of an "--into" folder: text and date fields only.
  static std::optional<std::vector<TNameToken>> ParseFolder(std::string_view Pattern, std::string& Why);
  // The folder Tokens name for Date; empty when they need fields Date lacks.
  static std::string FolderFor(const std::vector<TNameToken>& Tokens, const TCaptureTime& Date);

  // Whether names need the date's fields: a value in another form cannot
  // fill the pattern.
  bool NeedsFields() const noexcept { return !Tokens.empty(); }
  // The new name without directory and extension.
  std::string Build(const TNameParts& Parts, const TCaptureTime& Date, int32_t Counter) const;
  // Whether Base (a name without directory and extension) is a name this
  // layout builds for Date, with a counter or without: a file named by an
  // earlier run.
  bool Carries(const TNameParts& Parts, const TCaptureTime& Date) const;
  // The file's own name part when Base holds a stamp of this layout, for
  // some other date, where the layout puts its date: that stamp is to be
  // replaced, not stamped again.
  std::optional<std::string> Unstamped(std::string_view Base) const;

private:
  enum class TLayout : uint8_t { NameThenDate, DateThenName, Pattern };
  TLayout Layout = TLayout::NameThenDate;
  const std::vector<TNameToken>& Tokens;
  explicit TNameTemplate(TLayout ALayout, const std::vector<TNameToken>& ATokens) noexcept
      : Layout(ALayout), Tokens(ATokens) {}
};

} // namespace app
