// SPDX-License-Identifier: MIT
#include "Utf8.h"

namespace rtl {

namespace {

constexpr char32_t Replacement = 0xFFFD;

bool IsContinuation(char C) noexcept { return (static_cast<unsigned char>(C) & 0xC0) == 0x80; }

// The code point of the sequence at Text[Pos], and its length; U+FFFD and
// length 1 for a byte that starts no well-formed sequence.
char32_t DecodeAt(std::string_view Text, size_t Pos, size_t& Length) noexcept {
  // An overlong form such as C0 80, which decodes to 0 below Min 0x80, and any value above
  // 0x10FFFF are rejected. Each yields U+FFFD with length 1.
  const auto Lead = static_cast<unsigned char>(Text[Pos]);
  Length = 1;
  if (Lead < 0x80)
    return Lead;
  size_t Need = 0;
  char32_t Cp = 0;
  char32_t Min = 0;
  if ((Lead & 0xE0) == 0xC0) {
    Need = 2, Cp = Lead & 0x1Fu, Min = 0x80;
  } else if ((Lead & 0xF0) == 0xE0) {
    Need = 3, Cp = Lead & 0x0Fu, Min = 0x800;
  } else if ((Lead & 0xF8) == 0xF0) {
    Need = 4, Cp = Lead & 0x07u, Min = 0x10000;
  } else {
    return Replacement;
  }
  // A lead byte whose sequence would run past the end of Text is replaced on its own.
  if (Text.size() - Pos < Need)
    return Replacement;
  for (size_t K = 1; K < Need; ++K) {
    if (!IsContinuation(Text[Pos + K]))
      return Replacement;
    Cp = (Cp << 6) | (static_cast<unsigned char>(Text[Pos + K]) & 0x3Fu);
  }
  if (Cp < Min || Cp > 0x10FFFF)
    return Replacement;
  Length = Need;
  return Cp;
}

// Writes 1 to 4 bytes by range. Lone surrogates passed on by Utf8Text take the three-byte form.
void AppendUtf8(std::string& Out, char32_t Cp) {
  const auto Byte = [&Out](char32_t B) { Out += static_cast<char>(static_cast<unsigned char>(B)); };
  if (Cp < 0x80) {
    Byte(Cp);
  } else if (Cp < 0x800) {
    Byte(0xC0 | (Cp >> 6));
    Byte(0x80 | (Cp & 0x3F));
  } else if (Cp < 0x10000) {
    Byte(0xE0 | (Cp >> 12));
    Byte(0x80 | ((Cp >> 6) & 0x3F));
    Byte(0x80 | (Cp & 0x3F));
  } else {
    Byte(0xF0 | (Cp >> 18));
    Byte(0x80 | ((Cp >> 12) & 0x3F));
    Byte(0x80 | ((Cp >> 6) & 0x3F));
    Byte(0x80 | (Cp & 0x3F));
  }
}

bool IsHighSurrogate(char32_t C) noexcept { return C >= 0xD800 && C <= 0xDBFF; }
bool IsLowSurrogate(char32_t C) noexcept { return C >= 0xDC00 && C <= 0xDFFF; }

} // namespace

std::wstring WideText(std::string_view Text) {
  std::wstring Wide;
  Wide.reserve(Text.size());
  for (size_t Pos = 0, Length = 0; Pos < Text.size(); Pos += Length) {
    const char32_t Cp = DecodeAt(Text, Pos, Length);
    if (Cp < 0x10000) {
      Wide += static_cast<wchar_t>(Cp);
    } else {
      // A surrogate pair: for U+1F600, 0x1F600 - 0x10000 = 0xF600, which gives high 0xD800 + 0x3D
      // = D83D and low 0xDC00 + 0x200 = DE00.
      Wide += static_cast<wchar_t>(0xD800 + ((Cp - 0x10000) >> 10));
      Wide += static_cast<wchar_t>(0xDC00 + ((Cp - 0x10000) & 0x3FF));
    }
  }
  return Wide;
}

std::string Utf8Text(std::wstring_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    // Converting through char16_t keeps each unit within 16 bits.
    char32_t Cp = static_cast<char16_t>(Text[I]);
    if (IsHighSurrogate(Cp) && I + 1 < Text.size() && IsLowSurrogate(static_cast<char16_t>(Text[I + 1]))) {
      // Reverses the pair, so D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A
      // surrogate that is not part of a pair is encoded as it stands.
      Cp = 0x10000 + ((Cp - 0xD800) << 10) + (static_cast<char16_t>(Text[I + 1]) - 0xDC00u);
      ++I;
    }
    AppendUtf8(Out, Cp);
  }
  return Out;
}

} // namespace rtl
