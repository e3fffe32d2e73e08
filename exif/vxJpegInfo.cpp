// SPDX-License-Identifier: MIT
#include "vxJpegInfo.h"

#include "rtl/Exceptions.h"
#include "rtl/NameCompare.h"
#include "vxContainers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

namespace exif {

namespace {

// The kind of directory a pointer tag leads to; none for any other tag.
std::optional<TDirectoryKind> PointedKind(uint16_t Tag) {
  switch (Tag) {
  case TagExifIFD:
    return TDirectoryKind::Exif;
  case TagGPSInfo:
    return TDirectoryKind::GPS;
  case TagInteroperability:
    return TDirectoryKind::Interoperability;
  default:
    return std::nullopt;
  }
}

template <typename T> void AppendDecimal(std::string& S, T Value) {
  std::array<char, 24> Buf{};
  const auto Res = std::to_chars(Buf.data(), Buf.data() + Buf.size(), Value);
  S.append(Buf.data(), Res.ptr);
}

constexpr char HexDigits[] = "0123456789ABCDEF";

// Characters below code 32 are dropped from ASCII values.
constexpr bool IsControl(uint8_t C) { return C < 32; }

enum TFieldType : uint16_t {
  ftByte = 1,
  ftAscii = 2,
  ftShort = 3,
  ftLong = 4,
  ftRational = 5,
  ftUndefined = 7,
  ftSLong = 9,
  ftSRational = 10,
};

// Bytes per element, or 0 for a type the reader does not format.
int64_t ElementSize(uint16_t Type) {
  switch (Type) {
  case ftByte:
  case ftAscii:
  case ftUndefined:
    return 1;
  case ftShort:
    return 2;
  case ftLong:
  case ftSLong:
    return 4;
  case ftRational:
  case ftSRational:
    return 8;
  default:
    return 0;
  }
}

// Characters one element takes in the value text, separator included.
int64_t TextPerElement(uint16_t Type) {
  switch (Type) {
  case ftAscii:
    return 1;
  case ftByte:
  case ftUndefined:
    return 4;
  case ftShort:
    return 6;
  case ftLong:
  case ftSLong:
    return 12;
  default:
    return 24;
  }
}

// A LONG or SLONG with a count of 1 or less is shown as the field holds it,
// without reading anything: a count of 0 still shows the field, and a
// negative count is not looked at (see doc/reader-notes.md).
bool ShowsFieldAsItStands(uint16_t Type, int32_t Count) {
  return (Type == ftLong || Type == ftSLong) && Count <= 1;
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

// BYTE values: decimals separated by commas ("1,2,3").
void AppendBytes(TvxFileStream& S, int32_t Count, std::string& Text) {
  AppendEachByte<4>(S, Count, Text, [](char* P, uint8_t B) {
    P = std::to_chars(P, P + 3, B).ptr;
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

// UNDEFINED values: two hexadecimal digits a byte, separated by spaces.
void AppendHexBytes(TvxFileStream& S, int32_t Count, std::string& Text) {
  AppendEachByte<3>(S, Count, Text, [](char* P, uint8_t B) {
    P[0] = HexDigits[B >> 4];
    P[1] = HexDigits[B & 0xF];
    P[2] = ' ';
    return P + 3;
  });
  Text.pop_back(); // the separator after the last byte
}

} // namespace

void TvxExifStream::SetPosition(int64_t Value) {
  if (Value > ExifLimit)
    throw rtl::Exception("Exif section out of bounds");
  TvxFileStream::SetPosition(Value);
}

void TvxExifStream::ThrowBudgetSpent() { throw rtl::Exception("Exif data too large"); }

int64_t TvxExifStream::LocateValue(const TEntry& E) {
  const int64_t Size = ElementSize(E.Type);
  if (Size == 0)
    throw rtl::Exception("Unsupported field type");
  if (ShowsFieldAsItStands(E))
    return 0;
  // Rationals never sit in the field, however few they are.
  const bool InField = E.Type != ftRational && E.Type != ftSRational && E.Count * Size <= 4;
  SetPosition(InField ? E.Position + 8 : ExifBase + E.Value);
  if (E.Count <= 0)
    return 0;
  Spend(E.Count * Size);
  return E.Count * Size;
}

void TvxExifStream::CheckValue(const TEntry& E) {
  const int64_t Bytes = LocateValue(E);
  if (Bytes == 0)
    return;
  // Files have no holes: when the first and the last byte can be read, so
  // can every byte between them, and the outcome is that of reading all.
  const int64_t Last = GetPosition() + Bytes - 1;
  ReadByte();
  ReadByteAt(Last);
}

void TvxExifStream::FormatValue(const TEntry& E, std::string& Text) {
  if (ShowsFieldAsItStands(E)) {
    AppendDecimal(Text, E.Value);
    return;
  }
  if (LocateValue(E) == 0)
    return;
  // Room for the usual short values at once; longer ones grow as they are read.
  Text.reserve(Text.size() + static_cast<size_t>(std::min<int64_t>(E.Count, 256) * TextPerElement(E.Type)));
  switch (E.Type) {
  case ftByte:
    return AppendBytes(*this, E.Count, Text);
  case ftAscii:
    return AppendAscii(*this, E.Count, Text);
  case ftShort:
    return AppendJoined(E.Count, Text, [&] { AppendDecimal(Text, ReadWord()); });
  case ftLong:
  case ftSLong:
    return AppendJoined(E.Count, Text, [&] { AppendDecimal(Text, ReadLong()); });
  case ftRational:
  case ftSRational:
    return AppendJoined(E.Count, Text, [&] {
      AppendDecimal(Text, ReadLong());
      Text += '/';
      AppendDecimal(Text, ReadLong());
    });
  default: // ftUndefined; LocateValue refused the types it does not know
    return AppendHexBytes(*this, E.Count, Text);
  }
}

bool TvxExifStream::Keeps(std::string_view Name) const {
  return OnlyNames.empty() || std::any_of(OnlyNames.begin(), OnlyNames.end(),
                                          [&](const std::string& Only) { return rtl::SameName(Name, Only); });
}

bool TvxExifStream::ReadIFD(int32_t Offset, TDirectoryKind Kind, rtl::TStringList& List) {
  return ReadIFDAt(Offset, Kind, List, 1);
}

bool TvxExifStream::ReadIFDAt(int32_t Offset, TDirectoryKind Kind, rtl::TStringList& List, int Depth) {
  const int64_t Start = ExifBase + Offset;
  // Loops and runaway nesting fail the directory instead of hanging.
  if (Depth > MaxDepth || !VisitedDirectories.insert(Start).second)
    return false;
  try {
    return ReadEntries(Start, Kind, List, Depth);
  } catch (...) {
    return false;
  }
}

TvxExifStream::TEntry TvxExifStream::ReadEntry() {
  TEntry E;
  E.Position = GetPosition();
  E.Tag = ReadWord();
  E.Type = ReadWord();
  E.Count = ReadLong();
  E.Value = ReadLong();
  return E;
}

bool TvxExifStream::ShowsFieldAsItStands(const TEntry& E) {
  return exif::ShowsFieldAsItStands(E.Type, E.Count);
}

void TvxExifStream::AddEntry(const TEntry& E, TDirectoryKind Kind, rtl::TStringList& List, int Depth) {
  TTagNameBuffer NameBuffer{};
  const std::string_view Name = TagNameView(Kind, E.Tag, NameBuffer);
  const bool Keep = Keeps(Name);
  const std::optional<TDirectoryKind> SubKind = PointedKind(E.Tag);
  // The value is formatted straight after "Name=". An unsupported type
  // raises, which fails the directory at this entry. A pointer's own value
  // is read but never shown; its line appears only when its directory fails.
  std::string Line;
  if (Keep)
    Line.append(Name).append("=");
  if (Keep && !SubKind)
    FormatValue(E, Line);
  else
    CheckValue(E);
  if (!SubKind) {
    if (Keep)
      List.Add(std::move(Line));
  } else if (!ReadIFDAt(E.Value, *SubKind, List, Depth + 1) && Keep) {
    List.Add(std::move(Line.append("[ ERROR ]")));
  }
}

bool TvxExifStream::ReadEntries(int64_t Start, TDirectoryKind Kind, rtl::TStringList& List, int Depth) {
  SetPosition(Start);
  const uint16_t N = ReadWord();
  Spend(2 + 4 + 12 * static_cast<int64_t>(N));
  for (uint16_t I = 0; I < N; ++I) {
    const TEntry E = ReadEntry();
    AddEntry(E, Kind, List, Depth);
    SetPosition(E.Position + 12);
  }
  // A negative offset is followed like any other: it points before
  // ExifBase, and the walk fails there unless real bytes lie there.
  const int32_t Next = ReadLong();
  if (ExifBase + Next > ExifLimit)
    return false;
  if (Next == 0)
    return true;
  return ReadIFDAt(Next, Kind, List, Depth + 1);
}

bool TvxExifStream::ReadTiffBlock(const TvxSpan& Block, TDirectoryKind Kind, rtl::TStringList& List,
                                  uint16_t Magic) {
  constexpr int64_t HeaderSize = 8; // byte order, magic number, offset of IFD0
  if (Block.Size() < HeaderSize)
    return false;
  ExifBase = Block.Start;
  ExifLimit = Block.End - 1;
  SetPosition(Block.Start);
  switch (ReadWord()) {
  case 0x4949: // "II"
    SetByteOrder(TByteOrder::LittleEndian);
    break;
  case 0x4D4D: // "MM"
    SetByteOrder(TByteOrder::BigEndian);
    break;
  default:
    return false;
  }
  if (ReadWord() != Magic)
    return false;
  const int32_t O = ReadLong();
  return ReadIFD(O, Kind, List);
}

namespace {

// Moves S from Start past the first APP1 marker; false when the file is no
// JPEG file or its markers end first. Only the first APP1 segment counts:
// when it holds no Exif data (XMP, say), a later one is not looked for. Each
// marker must start straight after the segment before it: fill bytes (0xFF)
// in front of a marker are not skipped, so such a file reads as having none.
bool SkipToFirstApp1(TvxExifStream& S, int64_t Start) {
  S.SetPosition(Start);
  if (S.ReadWord() != 0xFFD8)
    return false;
  for (;;) {
    if (S.ReadByte() != 0xFF)
      return false;
    const uint8_t Marker = S.ReadByte();
    if (Marker == 0xD9)
      return false;
    if (Marker == 0xE1)
      return true;
    const uint16_t Length = S.ReadWord();
    // (Length - 2) mod 65536 as the mathematical remainder: lengths 0 and 1 wrap.
    S.SetPosition(S.GetPosition() + ((Length + 0x10000 - 2) % 0x10000));
  }
}

// Reads the APP1 length and the "Exif\0\0" header that opens the segment;
// false for another header. The length only asks the system for the
// segment ahead of the walk: it bounds nothing, since the section limit and
// the reads themselves do, so a wrong length changes no result.
bool ReadApp1Header(TvxExifStream& S) {
  const uint16_t SegmentLength = S.ReadWord();
  S.WillNeed(S.GetPosition(), static_cast<int64_t>(SegmentLength) - 2);
  std::string Header(4, '\0');
  S.ReadBytes(Header, 4);
  return Header == "Exif" && S.ReadWord() == 0;
}

} // namespace

bool ReadJpegExif(TvxExifStream& S, int64_t Start, rtl::TStringList& List) {
  if (!SkipToFirstApp1(S, Start) || !ReadApp1Header(S))
    return false;
  const int64_t Base = S.GetPosition();
  return S.ReadTiffBlock({Base, Base + TvxExifStream::SectionLimit + 1}, TDirectoryKind::Main, List);
}

namespace {

bool ReadExif(TvxExifStream& S, rtl::TStringList& List, std::span<const std::string> OnlyNames) {
  S.OnlyNames = OnlyNames;
  if (S.Eof())
    return false;
  return ReadContainerExif(S, List);
}

} // namespace

bool ReadExifInfo(const std::string& FileName, rtl::TStringList& List,
                  std::span<const std::string> OnlyNames) {
  TvxExifStream S(FileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  return ReadExif(S, List, OnlyNames);
}

bool ReadExifInfoFromMemory(std::string_view Bytes, rtl::TStringList& List,
                            std::span<const std::string> OnlyNames) {
  TvxExifStream S(Bytes);
  return ReadExif(S, List, OnlyNames);
}

} // namespace exif
