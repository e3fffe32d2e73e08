// SPDX-License-Identifier: MIT
#include "vxJpegInfo.h"

#include "rtl/Exceptions.h"
#include "rtl/NameCompare.h"
#include "vxContainers.h"
#include "vxFieldTypes.h"

#include <algorithm>
#include <array>
#include <iterator>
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

// Raised when the walk has spent its read budget; ReadIFD ends the walk.
struct TBudgetSpent {};

} // namespace

// The tags of each kind of directory whose lines bear one of the names a
// walk keeps: a rename keeps a few date tags, and tells every other entry
// by its number without naming it. Made once per set of names.
class TKeptTags {
public:
  static const TKeptTags& For(std::span<const std::string> Names) {
    thread_local TKeptTags Last;
    if (!std::equal(Names.begin(), Names.end(), Last.Names.begin(), Last.Names.end()))
      Last = TKeptTags(Names);
    return Last;
  }

  bool Has(TDirectoryKind Kind, uint16_t Tag) const {
    const std::vector<uint16_t>& Kept = Tags[static_cast<size_t>(Kind)];
    return std::find(Kept.begin(), Kept.end(), Tag) != Kept.end();
  }

private:
  static constexpr TDirectoryKind Kinds[] = {TDirectoryKind::Main, TDirectoryKind::Exif, TDirectoryKind::GPS,
                                             TDirectoryKind::Interoperability};
  TKeptTags() = default;
  explicit TKeptTags(std::span<const std::string> ANames) : Names(ANames.begin(), ANames.end()) {
    for (const TDirectoryKind Kind : Kinds)
      for (const std::string& Name : Names) {
        const std::vector<uint16_t> Named = TagsNamed(Kind, Name);
        Tags[static_cast<size_t>(Kind)].insert(Tags[static_cast<size_t>(Kind)].end(), Named.begin(),
                                               Named.end());
      }
  }

  std::vector<std::string> Names;
  std::array<std::vector<uint16_t>, std::size(Kinds)> Tags;
};

void TvxExifStream::SetPosition(int64_t Value) {
  if (Value > ExifLimit)
    throw rtl::Exception("Exif section out of bounds");
  TvxFileStream::SetPosition(Value);
}

void TvxExifStream::Overspend(int64_t Bytes) {
  ReadByteAt(GetPosition() + Bytes - 1);
  throw TBudgetSpent();
}

int64_t TvxExifStream::LocateValue(const TEntry& E) {
  if (ShowsFieldAsItStands(E.Type, E.Count))
    return 0;
  SetPosition(SitsInField(E.Type, E.Count) ? E.Position + 8 : ExifBase + E.Value);
  return E.Count <= 0 ? 0 : E.Count * ElementSize(E.Type);
}

void TvxExifStream::CheckValue(const TEntry& E) {
  const int64_t Bytes = LocateValue(E);
  if (Bytes == 0)
    return;
  // Files have no holes: when the first and the last byte lie within the
  // size the file had when opened, every byte between them can be read, and
  // the outcome is that of reading all; nothing need be read. Otherwise the
  // read fails as reading all would.
  const int64_t First = GetPosition();
  const int64_t Last = First + Bytes - 1;
  if (First >= 0 && Last < GetFileSize())
    return;
  ReadByte();
  ReadByteAt(Last);
}

void TvxExifStream::FormatValue(const TEntry& E, std::string& Text) {
  if (ShowsFieldAsItStands(E.Type, E.Count)) {
    AppendField(E.Value, Text);
    return;
  }
  const int64_t Bytes = LocateValue(E);
  if (Bytes == 0)
    return;
  Spend(Bytes);
  AppendValues(*this, E.Type, E.Count, Text);
}

bool TvxExifStream::Keeps(std::string_view Name) const {
  return OnlyNames.empty() || std::any_of(OnlyNames.begin(), OnlyNames.end(),
                                          [&](const std::string& Only) { return rtl::SameName(Name, Only); });
}

bool TvxExifStream::ReadIFD(int32_t Offset, TDirectoryKind Kind, rtl::TStringList& List) {
  Kept = nullptr; // OnlyNames may have changed since the last walk
  try {
    return ReadIFDAt(Offset, Kind, List, 1);
  } catch (const TBudgetSpent&) {
    // The walk stops here, and what it read stands: the dates among it
    // still name the file.
    BudgetWasSpent = true;
    return true;
  }
}

bool TvxExifStream::ReadIFDAt(int32_t Offset, TDirectoryKind Kind, rtl::TStringList& List, int Depth) {
  const int64_t Start = ExifBase + Offset;
  // Loops and runaway nesting fail the directory instead of hanging.
  if (Depth > MaxDepth || !VisitedDirectories.insert(Start).second)
    return false;
  try {
    return ReadEntries(Start, Kind, List, Depth);
  } catch (const TBudgetSpent&) {
    throw; // ends the whole walk, not just this directory
  } catch (...) {
    return false;
  }
}

namespace {

uint32_t Decode(const uint8_t* P, int Size, TByteOrder Order) {
  uint32_t V = 0;
  for (int I = 0; I < Size; ++I)
    V = Order == TByteOrder::BigEndian ? V << 8 | P[I] : V | uint32_t{P[I]} << (8 * I);
  return V;
}

} // namespace

// Most entries lie whole in the window: they are decoded at once.
TvxExifStream::TEntry TvxExifStream::ReadEntry() {
  TEntry E;
  E.Position = GetPosition();
  if (const uint8_t* P = WindowBytes(E.Position, 12)) {
    const TByteOrder Order = GetByteOrder();
    E.Tag = static_cast<uint16_t>(Decode(P, 2, Order));
    E.Type = static_cast<uint16_t>(Decode(P + 2, 2, Order));
    E.Count = static_cast<int32_t>(Decode(P + 4, 4, Order));
    E.Value = static_cast<int32_t>(Decode(P + 8, 4, Order));
    Skip(12);
    return E;
  }
  E.Tag = ReadWord();
  E.Type = ReadWord();
  E.Count = ReadLong();
  E.Value = ReadLong();
  return E;
}

void TvxExifStream::AddEntry(const TEntry& E, TDirectoryKind Kind, rtl::TStringList& List, int Depth) {
  // The TIFF standard has readers skip entries of a type it does not define.
  if (ElementSize(E.Type) == 0)
    return;
  const std::optional<TDirectoryKind> SubKind = PointedKind(E.Tag);
  if (!SubKind && !OnlyNames.empty()) {
    if (Kept == nullptr)
      Kept = &TKeptTags::For(OnlyNames);
    if (!Kept->Has(Kind, E.Tag)) {
      CheckValue(E);
      return;
    }
  }
  TTagNameBuffer NameBuffer{};
  const std::string_view Name = TagNameView(Kind, E.Tag, NameBuffer);
  const bool Keep = Keeps(Name);
  // The value is formatted straight into the list. A pointer's own value
  // is checked but never shown; its line appears only when its directory
  // fails.
  if (Keep && !SubKind) {
    List.AddNamed(Name, [&](std::string& Text) { FormatValue(E, Text); });
    return;
  }
  CheckValue(E);
  if (SubKind && !ReadIFDAt(E.Value, *SubKind, List, Depth + 1) && Keep)
    List.AddNamed(Name, [](std::string& Text) { Text.append("[ ERROR ]"); });
}

bool TvxExifStream::ReadEntries(int64_t Start, TDirectoryKind Kind, rtl::TStringList& List, int Depth) {
  SetPosition(Start);
  Spend(2);
  const uint16_t N = ReadWord();
  for (uint16_t I = 0; I < N; ++I) {
    Spend(12);
    const TEntry E = ReadEntry();
    AddEntry(E, Kind, List, Depth);
    SetPosition(E.Position + 12);
  }
  // A link out of the block, or to a directory that fails, ends the chain
  // there: this directory and those before it keep their lines and their
  // result. A negative offset is followed like any other: it points before
  // ExifBase, and the chain ends there unless real bytes lie there.
  Spend(4);
  const int32_t Next = ReadLong();
  if (Next != 0 && ExifBase + Next <= ExifLimit)
    ReadIFDAt(Next, Kind, List, Depth + 1);
  return true;
}

bool TvxExifStream::ReadTiffBlock(const TvxSpan& Block, TDirectoryKind Kind, rtl::TStringList& List,
                                  uint16_t Magic) {
  constexpr int64_t HeaderSize = 8; // byte order, magic number, offset of IFD0
  if (Block.Size() < HeaderSize)
    return false;
  ExifBase = Block.Start;
  ExifLimit = Block.End - 1;
  BudgetLeft = std::max(ReadBudget, Block.Size());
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

// Where the segment whose 16-bit length word lies at LengthAt ends: the
// length counts itself, and (Length - 2) mod 65536 is taken as the
// mathematical remainder, so lengths 0 and 1 wrap to 65534 and 65535 bytes.
int64_t SegmentEnd(int64_t LengthAt, uint16_t Length) {
  return LengthAt + 2 + (Length + 0x10000 - 2) % 0x10000;
}

// Moves S, which stands on a marker, past the next APP1 marker; false when
// the markers end first. Each marker must start straight after the segment
// before it: fill bytes (0xFF) in front of a marker are not skipped, so such
// a file reads as having none.
bool SkipToApp1(TvxExifStream& S) {
  for (;;) {
    if (S.ReadByte() != 0xFF)
      return false;
    const uint8_t Marker = S.ReadByte();
    if (Marker == 0xD9)
      return false;
    if (Marker == 0xE1)
      return true;
    const int64_t LengthAt = S.GetPosition();
    S.SetPosition(SegmentEnd(LengthAt, S.ReadWord()));
  }
}

// Reads the APP1 length and the header that opens the segment: true, with S
// on the TIFF header, for "Exif\0\0". End receives where the segment ends.
// The length only asks the system for the segment ahead of the walk and
// tells where a segment without Exif data ends: it bounds nothing, since
// the section limit and the reads themselves do.
bool ReadApp1Header(TvxExifStream& S, int64_t& End) {
  const int64_t LengthAt = S.GetPosition();
  const uint16_t SegmentLength = S.ReadWord();
  End = SegmentEnd(LengthAt, SegmentLength);
  S.WillNeed(S.GetPosition(), static_cast<int64_t>(SegmentLength) - 2);
  std::string Header(4, '\0');
  S.ReadBytes(Header, 4);
  return Header == "Exif" && S.ReadWord() == 0;
}

// The first APP1 segment with Exif data from End on, S on its TIFF header.
bool FindLaterExifApp1(TvxExifStream& S, int64_t End) {
  for (;;) {
    S.SetPosition(End);
    if (!SkipToApp1(S))
      return false;
    if (ReadApp1Header(S, End))
      return true;
  }
}

// The TIFF structure at S's position, inside the 64 KiB of its segment.
bool ReadExifSegment(TvxExifStream& S, rtl::TStringList& List) {
  const int64_t Base = S.GetPosition();
  return S.ReadTiffBlock({Base, Base + TvxExifStream::SectionLimit + 1}, TDirectoryKind::Main, List);
}

} // namespace

bool ReadJpegExif(TvxExifStream& S, int64_t Start, rtl::TStringList& List) {
  S.SetPosition(Start);
  if (S.ReadWord() != 0xFFD8 || !SkipToApp1(S))
    return false;
  int64_t End = 0;
  if (ReadApp1Header(S, End))
    return ReadExifSegment(S, List);
  // An APP1 segment without Exif data (XMP, say) is skipped, and a later
  // Exif APP1 counts. A file that ends or breaks from here on has no Exif
  // data, as it had when only the first APP1 counted: never the error that
  // a file cut in its first segment raises.
  try {
    return FindLaterExifApp1(S, End) && ReadExifSegment(S, List);
  } catch (const rtl::EReadError&) {
    throw;
  } catch (const rtl::Exception&) {
    return false;
  }
}

bool ReadExifFromStream(TvxExifStream& S, rtl::TStringList& List) {
  if (S.Eof())
    return false;
  return ReadContainerExif(S, List);
}

bool ReadExifInfo(const std::string& FileName, rtl::TStringList& List,
                  std::span<const std::string> OnlyNames) {
  TvxExifStream S(FileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  S.OnlyNames = OnlyNames;
  return ReadExifFromStream(S, List);
}

bool ReadExifInfoFromMemory(std::string_view Bytes, rtl::TStringList& List,
                            std::span<const std::string> OnlyNames) {
  TvxExifStream S(Bytes);
  S.OnlyNames = OnlyNames;
  return ReadExifFromStream(S, List);
}

} // namespace exif
