// SPDX-License-Identifier: MIT
#include "../NameCompare.h"

#include "../AsciiCase.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rtl {

bool SameName(std::string_view A, std::string_view B) noexcept { return SameTextAscii(A, B); }

std::string FoldName(std::string_view Name) {
  std::string R(Name.size(), '\0');
  std::transform(Name.begin(), Name.end(), R.begin(), LowerAscii);
  return R;
}

namespace {

// Up to eight bytes of Name from At, A-Z folded to a-z all at once: a byte
// below 0x80 gets 0x20 added when it lies between 'A' and 'Z'.
uint64_t FoldedWord(std::string_view Name, size_t At) noexcept {
  uint64_t X = 0;
  std::memcpy(&X, Name.data() + At, std::min<size_t>(8, Name.size() - At));
  constexpr uint64_t Ones = 0x0101010101010101u;
  constexpr uint64_t High = 0x8080808080808080u;
  const uint64_t Low = X & ~High;
  const uint64_t AtLeastA = Low + (0x80 - 'A') * Ones;
  const uint64_t AboveZ = Low + (0x80 - 'Z' - 1) * Ones;
  return X | ((AtLeastA & ~AboveZ & ~X & High) >> 2);
}

} // namespace

// The length and the folded first and last eight bytes: enough to tell
// tag names apart, and the same for names that differ only in case.
size_t NameHash(std::string_view Name) {
  const uint64_t First = Name.empty() ? 0 : FoldedWord(Name, 0);
  const uint64_t Last = Name.size() <= 8 ? 0 : FoldedWord(Name, Name.size() - 8);
  uint64_t H = (First * 0x9E3779B97F4A7C15u) ^ (Last * 0xC2B2AE3D27D4EB4Fu) ^ Name.size();
  H ^= H >> 29;
  H *= 0xBF58476D1CE4E5B9u;
  return static_cast<size_t>(H ^ (H >> 32));
}

} // namespace rtl
