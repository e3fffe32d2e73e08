// SPDX-License-Identifier: MIT
#include "FileSystem.h"

#include <algorithm>

namespace rtl {

bool IsTempCopyName(std::string_view Name) noexcept {
  constexpr size_t HexDigits = 16;
  // The length check comes first, so the substring below always holds exactly 16 characters
  // between prefix and suffix.
  if (Name.size() != TempCopyPrefix.size() + HexDigits + TempCopySuffix.size() ||
      !Name.starts_with(TempCopyPrefix) || !Name.ends_with(TempCopySuffix))
    return false;
  const std::string_view Hex = Name.substr(TempCopyPrefix.size(), HexDigits);
  // Only lowercase hexadecimal digits match, as the %016llx format of RandomHex writes them.
  return std::all_of(Hex.begin(), Hex.end(),
                     [](char C) { return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f'); });
}

} // namespace rtl
