// SPDX-License-Identifier: MIT
#include "vxFieldTypes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace exif {

namespace {

template <typename T> void AppendDecimal(std::string& S, T Value) {
  std::array<char, 24> Buf{};
  const auto Res = std::to_chars(Buf.data(), Buf.data() + Buf.size(), Value);
  S.append(Buf.data(), Res.ptr);
}

// As C's "%g" writes Value (six significant digits, the shorter of the
// fixed and the exponent form), but NaN is always "nan", whatever its sign.
void AppendReal(std::string& S, double Value) {
  if (std::isnan(Value)) {
    S += "nan";
    return;
  }
  if (std::isinf(Value)) {
    S += Value < 0 ? "-inf" : "inf";
    return;
  }
  std::array<char, 32> Buf{};
  const auto Res = std::to_chars(Buf.data(), Buf.data() + Buf.size(), Value, std::chars_format::general, 6);
  S.append(Buf.data(), Res.ptr);
}

constexpr char HexDigits[] = "0123456789ABCDEF";

// Characters below code 32 are dropped from ASCII values.
constexpr bool IsControl(uint8_t C) { return C < 32; }

// Characters one element takes in the value text, separator included.
int64_t TextPerElement(uint16_t Type) {
  switch (Type) {
  case ftAscii:
    return 1;
  case ftByte:
  case ftUndefined:
    return 4;
  case ftSByte:
    return 5;
  case ftShort:
    return 6;
  case ftSShort:
    return 7;
  case ftLong:
  case ftSLong:
  case ftIfd:
    return 12;
  case ftFloat:
  case ftDouble:
    return 14;
  default:
    return 24;
  }
}

// Count elements, each appended by AppendElement, separated by commas.
template <typename TAppendElement>
void AppendJoined(int32_t Count, std::string& Text, TAppendElement AppendElement) {
  for (int32_t I = 0; I < Count; ++I) {
    if (I > 0)
      Text += ',';
    AppendElement();
  }
}

// Single bytes are read a block at a time and formatted straight into Text:
// Format writes at most MaxChars characters for one byte and returns the end.
template <size_t MaxChars, typename TFormat>
void AppendEachByte(TvxFileStream& S, int32_t Count, std::string& Text, TFormat Format) {
  std::array<uint8_t, 4096> Block;
  for (int32_t Done = 0; Done < Count;) {
    const int32_t N = std::min<int32_t>(Count - Done, static_cast<int32_t>(Block.size()));
    S.ReadBlock(Block.data(), N);
    const size_t Old = Text.size();
    Text.resize(Old + MaxChars * static_cast<size_t>(N));
    char* const Begin = Text.data() + Old;
    char* P = Begin;
    for (int32_t I = 0; I < N; ++I)
      P = Format(P, Block[static_cast<size_t>(I)]);
    Text.resize(Old + static_cast<size_t>(P - Begin));
    Done += N;
  }
}

// BYTE and SBYTE values: decimals separated by commas ("1,2,3", "-1,2"); a
// byte takes at most MaxChars characters with its separator.
template <typename TByte, size_t MaxChars>
void AppendBytes(TvxFileStream& S, int32_t Count, std::string& Text) {
  AppendEachByte<MaxChars>(S, Count, Text, [](char* P, uint8_t B) {
    P = std::to_chars(P, P + MaxChars - 1, static_cast<TByte>(B)).ptr;
    *P = ',';
    return P + 1;
  });
  Text.pop_back(); // the separator after the last byte
}

// ASCII values: the characters as they are, control characters dropped.
void AppendAscii(TvxFileStream& S, int32_t Count, std::string& Text) {
  AppendEachByte<1>(S, Count, Text, [](char* P, uint8_t B) {
    *P = static_cast<char>(B);
    return IsControl(B) ? P : P + 1;
  });
}

// "XX " for each byte value, four bytes apart, so that one four-byte store
// writes a byte's text (the fourth byte is overwritten by the next).
constexpr std::array<char, 1024> HexTexts = [] {
  std::array<char, 1024> T{};
  for (size_t B = 0; B < 256; ++B) {
    T[4 * B] = HexDigits[B >> 4];
    T[4 * B + 1] = HexDigits[B & 0xF];
    T[4 * B + 2] = ' ';
  }
  return T;
}();

// UNDEFINED values: two hexadecimal digits a byte, separated by spaces.
// MaxChars leaves room for the fourth byte of the last store.
void AppendHexBytes(TvxFileStream& S, int32_t Count, std::string& Text) {
  const size_t Old = Text.size();
  AppendEachByte<4>(S, Count, Text, [](char* P, uint8_t B) {
    std::memcpy(P, &HexTexts[4 * size_t{B}], 4);
    return P + 3;
  });
  if (Text.size() > Old)
    Text.pop_back(); // the separator after the last byte
}

// The 64 bits of a DOUBLE: its two 32-bit halves come in the byte order of
// the data, the high half first in "MM", the low half first in "II".
uint64_t ReadQuad(TvxFileStream& S) {
  const auto First = static_cast<uint32_t>(S.ReadLong());
  const auto Second = static_cast<uint32_t>(S.ReadLong());
  return S.GetByteOrder() == TByteOrder::BigEndian ? uint64_t{First} << 32 | Second
                                                   : uint64_t{Second} << 32 | First;
}

void AppendNumbers(TvxFileStream& S, uint16_t Type, int32_t Count, std::string& Text) {
  switch (Type) {
  case ftShort:
    return AppendJoined(Count, Text, [&] { AppendDecimal(Text, S.ReadWord()); });
  case ftSShort:
    return AppendJoined(Count, Text, [&] { AppendDecimal(Text, static_cast<int16_t>(S.ReadWord())); });
  case ftFloat:
    return AppendJoined(Count, Text,
                        [&] { AppendReal(Text, std::bit_cast<float>(static_cast<uint32_t>(S.ReadLong()))); });
  case ftDouble:
    return AppendJoined(Count, Text, [&] { AppendReal(Text, std::bit_cast<double>(ReadQuad(S))); });
  case ftRational:
  case ftSRational:
    return AppendJoined(Count, Text, [&] {
      AppendDecimal(Text, S.ReadLong());
      Text += '/';
      AppendDecimal(Text, S.ReadLong());
    });
  default: // LONG, SLONG, IFD
    return AppendJoined(Count, Text, [&] { AppendDecimal(Text, S.ReadLong()); });
  }
}

} // namespace

int64_t ElementSize(uint16_t Type) noexcept {
  switch (Type) {
  case ftByte:
  case ftAscii:
  case ftSByte:
  case ftUndefined:
    return 1;
  case ftShort:
  case ftSShort:
    return 2;
  case ftLong:
  case ftSLong:
  case ftFloat:
  case ftIfd:
    return 4;
  case ftRational:
  case ftSRational:
  case ftDouble:
    return 8;
  default:
    return 0;
  }
}

bool SitsInField(uint16_t Type, int32_t Count) noexcept {
  return Type != ftRational && Type != ftSRational && Count * ElementSize(Type) <= 4;
}

bool ShowsFieldAsItStands(uint16_t Type, int32_t Count) noexcept {
  return (Type == ftLong || Type == ftSLong || Type == ftIfd) && Count <= 1;
}

void AppendField(int32_t Field, std::string& Text) { AppendDecimal(Text, Field); }

void AppendValues(TvxFileStream& S, uint16_t Type, int32_t Count, std::string& Text) {
  // Room for the usual short values at once; longer ones grow as they are read.
  Text.reserve(Text.size() + static_cast<size_t>(std::min<int32_t>(Count, 256) * TextPerElement(Type)));
  switch (Type) {
  case ftByte:
    return AppendBytes<uint8_t, 4>(S, Count, Text);
  case ftSByte:
    return AppendBytes<int8_t, 5>(S, Count, Text);
  case ftAscii:
    return AppendAscii(S, Count, Text);
  case ftUndefined:
    return AppendHexBytes(S, Count, Text);
  default:
    return AppendNumbers(S, Type, Count, Text);
  }
}

} // namespace exif
