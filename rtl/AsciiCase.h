// SPDX-License-Identifier: MIT
// ASCII case folding: only the letters A to Z change, on every platform.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

constexpr char LowerAscii(char C) noexcept {
  return (C >= 'A' && C <= 'Z') ? static_cast<char>(C + ('a' - 'A')) : C;
}

inline std::string LowercaseAscii(std::string_view S) {
  std::string R(S);
  for (char& C : R)
    C = LowerAscii(C);
  return R;
}

// Whether A and B are equal once A-Z are folded to a-z.
constexpr bool SameTextAscii(std::string_view A, std::string_view B) noexcept {
  if (A.size() != B.size())
    return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (LowerAscii(A[I]) != LowerAscii(B[I]))
      return false;
  return true;
}

} // namespace rtl
