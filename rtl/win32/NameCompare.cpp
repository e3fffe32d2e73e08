// SPDX-License-Identifier: MIT
#include "../NameCompare.h"
#include "Utf8.h"
#include "Win32Api.h"

#include <climits>
#include <functional>

namespace rtl {

// Text is UTF-8, so the comparisons go through the wide calls: the ANSI ones
// would read it in the ANSI code page.
bool SameName(std::string_view A, std::string_view B) noexcept {
  if (A.size() > INT_MAX || B.size() > INT_MAX)
    return false;
  try {
    const std::wstring WA = WideText(A);
    const std::wstring WB = WideText(B);
    return ::CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, WA.data(), static_cast<int>(WA.size()),
                            WB.data(), static_cast<int>(WB.size())) == CSTR_EQUAL;
  } catch (...) {
    return false;
  }
}

// A sort key orders exactly as CompareStringW does, so equal keys mean equal
// names under the same flags. (LCMapStringW writes a sort key as bytes.)
std::string FoldName(std::string_view Name) {
  if (Name.empty() || Name.size() > INT_MAX / 8)
    return std::string(Name);
  const std::wstring Wide = WideText(Name);
  const int Size = static_cast<int>(Wide.size());
  const int Need =
      ::LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, Wide.data(), Size, nullptr, 0);
  if (Need <= 0)
    return std::string(Name);
  std::string Key(static_cast<size_t>(Need), '\0');
  const int Got = ::LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, Wide.data(), Size,
                                 reinterpret_cast<LPWSTR>(Key.data()), Need);
  Key.resize(Got > 0 ? static_cast<size_t>(Got) : 0);
  return Key;
}

size_t NameHash(std::string_view Name) { return std::hash<std::string>{}(FoldName(Name)); }

} // namespace rtl
