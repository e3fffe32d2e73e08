// SPDX-License-Identifier: MIT
// How a new name is laid out, and how a name the layout built is known
// again. The two layouts are the name part before the date and, with "/s",
// after it.
#pragma once

#include "CaptureTime.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace app {

// Empty for N <= 1, otherwise " (N) ".
std::string CounterText(int32_t N);

// The highest counter a name is given.
inline constexpr int32_t LastCounter = 998;

// The date as it stands in a name: every ':', '/' and '\' becomes '-', so
// that no date can lead into another directory.
std::string DateForName(const TCaptureTime& Date);

class TNameTemplate {
public:
  enum class TLayout : uint8_t {
    NameThenDate, // "IMG_0001 2001-10-05 12-34-56 (2) "
    DateThenName, // "2001-10-05 12-34-56 (2)  IMG_0001"
  };
  explicit constexpr TNameTemplate(TLayout ALayout) noexcept : Layout(ALayout) {}
  // The layout the settings choose.
  static TNameTemplate FromSettings() noexcept;

  // The new name without directory and extension. DateText is DateForName's.
  std::string Build(std::string_view NamePart, std::string_view DateText, int32_t Counter) const;
  // Whether Base (a name without directory and extension) already holds
  // DateText, and perhaps a counter, where this layout puts them: a file
  // named by an earlier run.
  bool Carries(std::string_view Base, std::string_view DateText) const;

private:
  TLayout Layout;
};

} // namespace app
