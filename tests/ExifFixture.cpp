// SPDX-License-Identifier: MIT
#include "ExifFixture.h"

#include <bit>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace fixture {

namespace {

// PutWordBE writes only the low 16 bits of V, high byte first, whatever the TIFF byte order.
// Segment uses it because JPEG segment lengths are always big-endian.
void PutWordBE(std::string& S, uint32_t V) {
  S += static_cast<char>((V >> 8) & 0xFF);
  S += static_cast<char>(V & 0xFF);
}

// WriteAt pads S with zero bytes when the write ends past its current size. A directory or patch
// can therefore be placed beyond the end, leaving a zero gap, and bytes already there are
// overwritten.
void WriteAt(std::string& S, size_t Offset, std::string_view Bytes) {
  if (S.size() < Offset + Bytes.size())
    S.resize(Offset + Bytes.size(), '\0');
  S.replace(Offset, Bytes.size(), Bytes);
}

// Bytes per encoded element of a field type.
size_t ElementWidth(uint16_t Type) {
  // For example, RATIONAL 72/1 is passed as the two elements {72, 1} of 4 bytes each, 8 bytes in
  // all. Any type not listed, such as BYTE, ASCII or UNDEFINED, takes one byte per element.
  switch (Type) {
  case 3: // SHORT
  case 8: // SSHORT
    return 2;
  case 4:  // LONG
  case 5:  // RATIONAL, per half
  case 9:  // SLONG
  case 10: // SRATIONAL, per half
  case 11: // FLOAT
  case 12: // DOUBLE, per half
  case 13: // IFD
    return 4;
  default:
    return 1;
  }
}

// These types spread each value over two 4-byte elements, so an entry's count is half its element
// count.
bool IsPairType(uint16_t Type) { return Type == 5 || Type == 10 || Type == 12; }

// A directory takes a 2-byte entry count, 12 bytes per entry and a 4-byte next offset. Two
// entries, for example, take 2 + 24 + 4 = 30 bytes.
uint32_t DirectorySize(size_t Entries) { return static_cast<uint32_t>(2 + 12 * Entries + 4); }

} // namespace

// The constructor creates directory 0, which the header always points to, so AddDirectory hands
// out indices from 1 upward.
TTiff::TTiff(TOrder AOrder) : Order(AOrder), Dirs(1) {}

// The returned index is what Dir and Target take in the other calls. Unplaced directories are laid
// out in index order.
int TTiff::AddDirectory() {
  Dirs.emplace_back();
  return static_cast<int>(Dirs.size() - 1);
}

// Add encodes each element at its type's width in this TIFF's byte order. Count defaults to the
// element count, halved for pair types: RATIONAL {52,1,30,1,1234,100} gives a count of 3. An
// explicit Count is stored as given even if it disagrees with the bytes. Dir goes through at(), so
// an index that does not exist throws std::out_of_range.
TTiff& TTiff::Add(int Dir, uint16_t Tag, uint16_t Type, const std::vector<uint32_t>& Elements,
                  std::optional<uint32_t> Count) {
  std::string Value;
  const size_t Width = ElementWidth(Type);
  for (const uint32_t E : Elements)
    Value += Width == 1   ? std::string(1, static_cast<char>(E & 0xFF))
             : Width == 2 ? Word(static_cast<uint16_t>(E))
                          : Long(E);
  const auto Elems = static_cast<uint32_t>(Elements.size());
  Dirs.at(static_cast<size_t>(Dir))
      .Entries.push_back({Tag, Type, Count.value_or(IsPairType(Type) ? Elems / 2 : Elems), Value, {}, {}});
  return *this;
}

// The terminating zero is added and counted. "R98" gets count 4 and stays inside the entry, while
// "Snapstamp" (10 bytes) goes out of line.
TTiff& TTiff::Ascii(int Dir, uint16_t Tag, std::string_view Text) {
  std::vector<uint32_t> Chars(Text.begin(), Text.end());
  for (auto& C : Chars)
    C &= 0xFF; // chars above 127 are negative
  Chars.push_back(0);
  return Add(Dir, Tag, tAscii, Chars);
}

// Each float's bit pattern becomes one LONG-width element, so it follows the TIFF byte order like
// any LONG.
TTiff& TTiff::Floats(int Dir, uint16_t Tag, const std::vector<float>& Values) {
  std::vector<uint32_t> Bits;
  for (const float V : Values)
    Bits.push_back(std::bit_cast<uint32_t>(V));
  return Add(Dir, Tag, tFloat, Bits);
}

TTiff& TTiff::Doubles(int Dir, uint16_t Tag, const std::vector<double>& Values) {
  // Each value's two halves go in as 32-bit elements: the high half first
  // in "MM", the low half first in "II".
  std::vector<uint32_t> Halves;
  for (const double V : Values) {
    const auto Bits = std::bit_cast<uint64_t>(V);
    const auto High = static_cast<uint32_t>(Bits >> 32), Low = static_cast<uint32_t>(Bits);
    // Long later writes each half in the same byte order, so the eight bytes read as one
    // big-endian double in MM and one little-endian double in II.
    Halves.push_back(Order == TOrder::MM ? High : Low);
    Halves.push_back(Order == TOrder::MM ? Low : High);
  }
  // Because tDouble is a pair type, Add halves the element count, and the entry's count is the
  // number of doubles.
  return Add(Dir, Tag, tDouble, Halves);
}

// Raw stores no value bytes, and Bytes writes Field into the 4-byte value slot unchanged. Type and
// Count therefore need not match anything, so the slot can hold any offset or inline value.
TTiff& TTiff::Raw(int Dir, uint16_t Tag, uint16_t Type, uint32_t Count, uint32_t Field) {
  Dirs.at(static_cast<size_t>(Dir)).Entries.push_back({Tag, Type, Count, {}, Field, {}});
  return *this;
}

// Pointer stores a directory index, and Bytes swaps it for that directory's final offset. The
// target may be added later, or may be Dir itself, as in FuzzSeeds' loop.
TTiff& TTiff::Pointer(int Dir, uint16_t Tag, int Target) {
  Dirs.at(static_cast<size_t>(Dir)).Entries.push_back({Tag, tLong, 1, {}, {}, Target});
  return *this;
}

// Bytes checks NextDir before NextRaw, so Next takes precedence over an earlier NextRaw.
TTiff& TTiff::Next(int Dir, int Target) {
  Dirs.at(static_cast<size_t>(Dir)).NextDir = Target;
  return *this;
}

// NextDir is cleared first because Bytes would otherwise still prefer it over Offset.
TTiff& TTiff::NextRaw(int Dir, uint32_t Offset) {
  auto& D = Dirs.at(static_cast<size_t>(Dir));
  D.NextDir.reset();
  D.NextRaw = Offset;
  return *this;
}

// A placed directory is left out of the sequential layout. Bytes throws std::logic_error if Offset
// lies below the end of the sequential directories.
TTiff& TTiff::PlaceAt(int Dir, uint32_t Offset) {
  Dirs.at(static_cast<size_t>(Dir)).FixedOffset = Offset;
  return *this;
}

// Patches are written after the directories and the data, in the order added, so a patch can
// overwrite any byte Bytes produced or extend the file.
TTiff& TTiff::Put(uint32_t Offset, std::string_view Bytes) {
  Patches.emplace_back(Offset, std::string(Bytes));
  return *this;
}

// For example, 42 becomes the bytes 00 2A in MM and 2A 00 in II.
std::string TTiff::Word(uint16_t V) const {
  const auto Hi = static_cast<char>(V >> 8), Lo = static_cast<char>(V & 0xFF);
  return Order == TOrder::MM ? std::string{Hi, Lo} : std::string{Lo, Hi};
}

// Long is built from two Words, so 8 becomes 00 00 00 08 in MM and 08 00 00 00 in II.
std::string TTiff::Long(uint32_t V) const {
  const std::string Hi = Word(static_cast<uint16_t>(V >> 16)), Lo = Word(static_cast<uint16_t>(V & 0xFFFF));
  return Order == TOrder::MM ? Hi + Lo : Lo + Hi;
}

std::string TTiff::Bytes() const {
  // Offsets first: sequential directories, then the out-of-line values.
  std::vector<uint32_t> DirOffset(Dirs.size());
  // Pos starts at 8, after the order mark, the 42 and the offset of directory 0. A lone directory
  // with two entries sits at 8 and takes 30 bytes, so DataStart becomes 38.
  uint32_t Pos = 8;
  for (size_t I = 0; I < Dirs.size(); ++I)
    if (!Dirs[I].FixedOffset) {
      DirOffset[I] = Pos;
      Pos += DirectorySize(Dirs[I].Entries.size());
    }
  std::string Data;
  // Placed directories do not advance Pos, so out-of-line values start right after the last
  // sequential directory.
  const uint32_t DataStart = Pos;
  for (size_t I = 0; I < Dirs.size(); ++I)
    if (Dirs[I].FixedOffset) {
      if (*Dirs[I].FixedOffset < DataStart)
        throw std::logic_error("a placed directory overlaps the others");
      DirOffset[I] = *Dirs[I].FixedOffset;
    }

  // The header is the order mark, 42 and the offset of directory 0 (8 unless directory 0 is
  // placed).
  std::string S = Order == TOrder::MM ? "MM" : "II";
  S += Word(42) + Long(DirOffset[0]);
  for (size_t I = 0; I < Dirs.size(); ++I) {
    const TDirectory& D = Dirs[I];
    std::string Bin = Word(static_cast<uint16_t>(D.Entries.size()));
    for (const TEntry& E : D.Entries) {
      Bin += Word(E.Tag) + Word(E.Type) + Long(E.Count);
      // The value slot is chosen in this order: a directory target's offset, then a raw Field,
      // then the value itself zero-padded on the right when it has at most 4 bytes, and otherwise
      // an offset into Data.
      if (E.Target) {
        Bin += Long(DirOffset.at(static_cast<size_t>(*E.Target)));
      } else if (E.Field) {
        Bin += Long(*E.Field);
      } else if (E.Value.size() <= 4) {
        Bin += E.Value + std::string(4 - E.Value.size(), '\0');
      } else {
        // Out-of-line values are appended in entry order. In the example above, the first one
        // lands at 38 and the next at 38 plus the first one's size.
        Bin += Long(DataStart + static_cast<uint32_t>(Data.size()));
        Data += E.Value;
      }
    }
    // The next offset comes from the linked directory when there is one, and otherwise from
    // NextRaw.
    Bin += Long(D.NextDir ? DirOffset.at(static_cast<size_t>(*D.NextDir)) : D.NextRaw);
    WriteAt(S, DirOffset[I], Bin);
  }
  // The data is written after every directory, and the patches last, so the patches win over both.
  WriteAt(S, DataStart, Data);
  for (const auto& [Offset, Bytes] : Patches)
    WriteAt(S, Offset, Bytes);
  return S;
}

// The length field counts its own 2 bytes and the payload, but not the marker, so a 14-byte
// payload gives 16. The value is masked to 16 bits, so a payload over 65533 bytes wraps.
std::string Segment(uint8_t Marker, std::string_view Payload) {
  std::string S = "\xFF";
  S += static_cast<char>(Marker);
  PutWordBE(S, static_cast<uint32_t>(Payload.size() + 2) & 0xFFFF);
  return S.append(Payload);
}

// The explicit length of 14 keeps the embedded zero bytes, which a plain literal would stop at.
std::string Jfif() { return Segment(0xE0, std::string_view("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14)); }

// The six-byte header, with its two zero bytes, precedes the TIFF. The explicit size keeps those
// zeros.
std::string ExifSegment(std::string_view Tiff) {
  return Segment(0xE1, std::string("Exif\0\0", 6).append(Tiff));
}

// The file holds start-of-image, the JFIF and Exif segments, and end-of-image with no image data
// in between, followed by Trailer after the end marker.
std::string Jpeg(std::string_view Tiff, std::string_view Trailer) {
  return "\xFF\xD8" + Jfif() + ExifSegment(Tiff) + "\xFF\xD9" + std::string(Trailer);
}

// Every tag goes into IFD0 of a big-endian TIFF, in the order given.
std::string JpegWithAsciiTags(const std::vector<std::pair<uint16_t, std::string>>& Tags) {
  TTiff Tiff(TOrder::MM);
  for (const auto& [Tag, Text] : Tags)
    Tiff.Ascii(0, Tag, Text);
  return Jpeg(Tiff.Bytes());
}

// The two tags are Make (0x010F), fixed to "Snapstamp", and DateTime (0x0132).
std::string JpegWithDateTime(const std::string& DateTime) {
  return JpegWithAsciiTags({{0x010F, "Snapstamp"}, {0x0132, DateTime}});
}

// For example, 12 becomes 00 00 00 0C.
std::string BE32(uint32_t V) {
  return {static_cast<char>(V >> 24), static_cast<char>(V >> 16), static_cast<char>(V >> 8),
          static_cast<char>(V)};
}

// For example, 12 becomes 0C 00 00 00.
std::string LE32(uint32_t V) {
  return {static_cast<char>(V), static_cast<char>(V >> 8), static_cast<char>(V >> 16),
          static_cast<char>(V >> 24)};
}

// Large writes size 1 and then a 64-bit size after the type, with a zero high half and payload +
// 16 as the low half. Open writes size 0, meaning the box runs to the end of the file. Otherwise
// the 32-bit size is payload + 8.
std::string Box(std::string_view Type, std::string_view Payload, TBoxSize Size) {
  switch (Size) {
  case TBoxSize::Large:
    return BE32(1) + std::string(Type) + BE32(0) + BE32(static_cast<uint32_t>(Payload.size() + 16)) +
           std::string(Payload);
  case TBoxSize::Open:
    return BE32(0) + std::string(Type) + std::string(Payload);
  default:
    return BE32(static_cast<uint32_t>(Payload.size() + 8)) + std::string(Type) + std::string(Payload);
  }
}

// The payload is preceded by a version byte and three zero flag bytes.
std::string FullBox(std::string_view Type, uint8_t Version, std::string_view Payload) {
  return Box(Type, std::string(1, static_cast<char>(Version)) + std::string(3, '\0') + std::string(Payload));
}

namespace {

// BE16 keeps only the low 16 bits, high byte first.
std::string BE16(uint32_t V) { return {static_cast<char>(V >> 8), static_cast<char>(V)}; }

// An item ID or count: 16 bits, or 32 in the versions that widen them.
std::string ItemField(uint32_t V, bool Wide) { return Wide ? BE32(V) : BE16(V); }

// The layout is the item ID (32 bits from version 3), a zero 16-bit field, Type, and a zero byte
// for an empty name.
std::string Infe(uint8_t Version, uint32_t Id, std::string_view Type) {
  return FullBox("infe", Version,
                 ItemField(Id, Version >= 3) + BE16(0) + std::string(Type) + std::string(1, '\0'));
}

// One item of 'iloc' with offset and length sizes of 4 and no base offset.
std::string IlocItem(const THeifOptions& O, uint32_t Id, uint8_t Method, uint32_t Offset, uint32_t Length) {
  // The item ID widens to 32 bits from version 2, and the method field exists only from version 1.
  // Then come a zero 16-bit field, an extent count of 1, and the offset and length.
  std::string S = ItemField(Id, O.IlocVersion >= 2);
  if (O.IlocVersion >= 1)
    S += BE16(Method);
  return S + BE16(0) + BE16(1) + BE32(Offset) + BE32(Length);
}

// Item 1 is the image and is marked primary by pitm, and item 2 is the Exif item. With InIdat, the
// Exif item uses method 1 at offset 0 inside idat; otherwise it uses method 0 at file offset
// ExifAt. The two leading iloc bytes give the field sizes IlocItem writes.
std::string Meta(const THeifOptions& O, uint32_t ImageAt, uint32_t ImageSize, uint32_t ExifAt,
                 const std::string& ExifItem) {
  const std::string Hdlr =
      FullBox("hdlr", 0, BE32(0) + "pict" + std::string(12, '\0') + std::string(1, '\0'));
  const std::string Iinf =
      FullBox("iinf", 0, BE16(2) + Infe(O.InfeVersion, 1, "hvc1") + Infe(O.InfeVersion, 2, "Exif"));
  const std::string Iloc = FullBox(
      "iloc", O.IlocVersion,
      std::string("\x44\x00", 2) + ItemField(2, O.IlocVersion >= 2) + IlocItem(O, 1, 0, ImageAt, ImageSize) +
          IlocItem(O, 2, O.InIdat ? 1 : 0, O.InIdat ? 0 : ExifAt, static_cast<uint32_t>(ExifItem.size())));
  const std::string Idat = O.InIdat ? Box("idat", ExifItem) : std::string();
  // Every offset field has a fixed width, so the size of meta never depends on the offsets passed
  // in.
  return FullBox("meta", 0, Hdlr + FullBox("pitm", 0, BE16(1)) + Iinf + Iloc + Idat);
}

} // namespace

std::string Heif(std::string_view Tiff, const THeifOptions& O) {
  // Brand is the major brand and, together with "mif1", a compatible brand. The minor version is
  // 0.
  const std::string Ftyp = Box("ftyp", O.Brand + BE32(0) + "mif1" + O.Brand);
  // The Exif item is a 4-byte big-endian length of Prefix, then Prefix, then the TIFF. With Prefix
  // "Exif\0\0" the length field holds 6.
  const std::string ExifItem = BE32(static_cast<uint32_t>(O.Prefix.size())) + O.Prefix + std::string(Tiff);
  const std::string Image = "coded image bytes";
  // The meta box's size does not depend on the offsets it holds.
  const size_t MetaSize = Meta(O, 0, 0, 0, ExifItem).size();
  // The mdat header is 16 bytes for a 64-bit size (size, type, large size) and 8 bytes for both
  // the compact and the open form.
  const size_t MdatHeader = O.MdatSize == TBoxSize::Large ? 16 : 8;
  // The image starts after ftyp, meta and the mdat header. The Exif item follows the 17-byte image
  // unless it lives in idat.
  const auto ImageAt = static_cast<uint32_t>(Ftyp.size() + MetaSize + MdatHeader);
  const auto ExifAt = static_cast<uint32_t>(ImageAt + Image.size());
  // With InIdat, mdat holds only the image, because meta's idat already carries the Exif item.
  const std::string Mdat = Box("mdat", Image + (O.InIdat ? std::string() : ExifItem), O.MdatSize);
  return Ftyp + Meta(O, ImageAt, static_cast<uint32_t>(Image.size()), ExifAt, ExifItem) + Mdat;
}

// The moov box holds one uuid box: the 16-byte identifier followed by a CNCV box and the CMT1 and
// CMT2 boxes, each carrying a whole TIFF of its own. Then comes an mdat.
std::string Cr3(std::string_view Cmt1, std::string_view Cmt2) {
  const std::string Uuid("\x85\xC0\xB6\x87\x82\x0F\x11\xE0\x81\x11\xF4\xCE\x46\x2B\x6A\x48", 16);
  const std::string Cmt =
      Box("CNCV", "CanonCR3_001/00.09.00/00.00.00") + Box("CMT1", Cmt1) + Box("CMT2", Cmt2);
  return Box("ftyp", "crx " + BE32(1) + "crx isom") + Box("moov", Box("uuid", Uuid + Cmt)) +
         Box("mdat", "raw image data");
}

// The 12-byte signature box comes first, then ftyp, a codestream box, and an Exif box whose
// payload is a zero 4-byte field followed by the TIFF.
std::string JpegXl(std::string_view Tiff) {
  return std::string("\0\0\0\x0CJXL \r\n\x87\n", 12) + Box("ftyp", "jxl " + BE32(0) + "jxl ") +
         Box("jxlc", "\xFF\x0A codestream") + Box("Exif", BE32(0) + std::string(Tiff));
}

// The header text is padded to 84 bytes. Bytes 84 to 91 hold the big-endian offset (160) and
// length of the embedded JPEG, and the JPEG starts at byte 160. A 500-byte JPEG would span bytes
// 160 to 659, followed by trailing data.
std::string Raf(std::string_view Jpeg) {
  constexpr uint32_t JpegAt = 160;
  std::string S = "FUJIFILMCCD-RAW 0201FF383501";
  S.resize(84, '\0');
  S += BE32(JpegAt) + BE32(static_cast<uint32_t>(Jpeg.size()));
  S.resize(JpegAt, '\0');
  return S + std::string(Jpeg) + "raw sensor data";
}

namespace {

// A PNG chunk; the reader does not check CRCs, so they are left zero.
std::string Chunk(std::string_view Type, std::string_view Data) {
  // The length field counts only Data, so "xx" gives length 2 and a 14-byte chunk.
  return BE32(static_cast<uint32_t>(Data.size())) + std::string(Type) + std::string(Data) + BE32(0);
}

// A RIFF chunk, padded to an even size.
std::string RiffChunk(std::string_view Type, std::string_view Data) {
  std::string S = std::string(Type) + LE32(static_cast<uint32_t>(Data.size())) + std::string(Data);
  // Three-byte "odd", for example, gets one pad byte, while its size field still says 3.
  if (Data.size() % 2 != 0)
    S += '\0';
  return S;
}

} // namespace

std::string Png(std::string_view Tiff) {
  // The header describes a 1 by 1 image. eXIf carries the bare TIFF, and IDAT and IEND follow.
  const std::string Ihdr = BE32(1) + BE32(1) + std::string("\x08\x02\0\0\0", 5);
  return "\x89PNG\r\n\x1A\n" + Chunk("IHDR", Ihdr) + Chunk("eXIf", Tiff) + Chunk("IDAT", "xx") +
         Chunk("IEND", "");
}

// With ExifPrefix set, the EXIF chunk starts with the six-byte "Exif\0\0" header before the TIFF.
std::string WebP(std::string_view Tiff, bool ExifPrefix) {
  const std::string Vp8x = std::string("\x08\0\0\0", 4) + std::string(6, '\0'); // flags: Exif present
  const std::string Body =
      RiffChunk("VP8X", Vp8x) + RiffChunk("VP8 ", "odd") +
      RiffChunk("EXIF", (ExifPrefix ? std::string("Exif\0\0", 6) : std::string()) + std::string(Tiff));
  // The RIFF size counts "WEBP" plus every chunk, hence Body.size() + 4.
  return "RIFF" + LE32(static_cast<uint32_t>(Body.size() + 4)) + "WEBP" + Body;
}

// IFD0 points to the Exif and GPS directories and links to IFD1 as the next directory, and the
// Exif directory points to Interop. The values cover BYTE, ASCII, SHORT, LONG, SLONG, RATIONAL,
// SRATIONAL and UNDEFINED. 0xFFFFFFFF is -1 in the signed types, so the SRATIONAL is -1/3 with
// count 1.
TTiff EveryTypeTiff(TOrder Order) {
  TTiff T(Order);
  const int Exif = T.AddDirectory(), GPS = T.AddDirectory(), Interop = T.AddDirectory(),
            Ifd1 = T.AddDirectory();
  T.Ascii(0, 0x010F, "Maker")
      .Add(0, 0x0102, tShort, {8, 8, 8})
      .Ascii(0, 0x0132, "2001:10:05 12:34:56")
      .Add(0, 0x0213, tShort, {1})
      .Add(0, 0x9206, tSLong, {0xFFFFFFFF, 7})
      .Pointer(0, ExifPointer, Exif)
      .Pointer(0, GPSPointer, GPS)
      .Next(0, Ifd1);
  T.Add(Exif, 0x9000, tUndefined, {'0', '2', '1', '0'})
      .Ascii(Exif, 0x9003, "2001:10:05 12:34:56")
      .Add(Exif, 0x9204, tSRational, {0xFFFFFFFF, 3})
      .Add(Exif, 0xA002, tLong, {640})
      .Pointer(Exif, InteropPointer, Interop);
  T.Add(GPS, 0x0000, tByte, {2, 2, 0, 0}).Add(GPS, 0x0002, tRational, {52, 1, 30, 1, 1234, 100});
  T.Ascii(Interop, 0x0001, "R98").Add(Interop, 0x0002, tUndefined, {'0', '1', '0', '0'});
  T.Add(Ifd1, 0x0103, tShort, {6}).Add(Ifd1, 0x011A, tRational, {72, 1});
  return T;
}

// The Exif directory's DateTimeOriginal (11:00:00) differs from IFD0's DateTime (12:34:56), so a
// test can tell which tag a reader used. IFD1 is reached only through the next link.
TTiff RichTiff(TOrder Order) {
  TTiff T(Order);
  const int Exif = T.AddDirectory(), Ifd1 = T.AddDirectory();
  T.Ascii(0, 0x010F, "Snapstamp").Ascii(0, 0x0132, "2001:10:05 12:34:56").Pointer(0, ExifPointer, Exif);
  T.Ascii(Exif, 0x9003, "2001:10:05 11:00:00").Add(Exif, 0x9000, tUndefined, {'0', '2', '3', '0'});
  T.Add(Ifd1, 0x011A, tRational, {180, 1}).Next(0, Ifd1);
  return T;
}

// Each line is name=value for one tag RichTiff writes. UNDEFINED bytes are shown in hex, so
// '0','2','3','0' appears as "30 32 33 30".
std::vector<std::string> RichLines() {
  return {"Make=Snapstamp", "DateTime=2001:10:05 12:34:56", "DateTimeOriginal=2001:10:05 11:00:00",
          "ExifVersion=30 32 33 30", "XResolution=180/1"};
}

namespace {

// The TIFF bytes with the signature of a maker's raw format.
std::string WithSignature(std::string Tiff, std::string_view Signature) {
  // Only the first 4 bytes, the order mark and the 42, are replaced. The rest keeps the order
  // Bytes used, so the signature has to match that order.
  Tiff.replace(0, 4, Signature);
  return Tiff;
}

} // namespace

// Each entry wraps TIFF bytes in one file format. Only the raw-signature wrappers use the order
// argument. Options not named in a designated initializer keep the defaults of THeifOptions.
std::vector<TContainer> Containers() {
  using namespace std::string_literals;
  // The options are copied into the returned closure, so each entry keeps its own set.
  const auto Heif = [](THeifOptions O) {
    return [O](const std::string& T, TOrder) { return fixture::Heif(T, O); };
  };
  const auto Raw = [](std::string_view II, std::string_view MM) {
    return
        [=](const std::string& T, TOrder Order) { return WithSignature(T, Order == TOrder::II ? II : MM); };
  };
  // The Rw2 signatures are given with an explicit size of 4 so that their zero bytes are kept.
  return {
      {"Tiff", [](const std::string& T, TOrder) { return T; }},
      {"OrfRO", Raw("IIRO", "MMOR")},
      {"OrfRS", Raw("IIRS", "MMOR")},
      {"Rw2", Raw({"IIU\0", 4}, {"MM\0*", 4})},
      {"Heic", Heif({})},
      {"Avif", Heif({.Brand = "avif"})},
      {"HeifIlocVersion0", Heif({.IlocVersion = 0})},
      {"HeifIlocVersion2InfeVersion3", Heif({.IlocVersion = 2, .InfeVersion = 3})},
      {"HeifExifInIdat", Heif({.InIdat = true})},
      {"HeifMdat64BitSize", Heif({.MdatSize = TBoxSize::Large})},
      {"HeifMdatToTheEnd", Heif({.MdatSize = TBoxSize::Open})},
      {"HeifExifHeaderBeforeTiff", Heif({.Prefix = "Exif\0\0"s})},
      {"JpegXl", [](const std::string& T, TOrder) { return JpegXl(T); }},
      {"Raf", [](const std::string& T, TOrder) { return Raf(Jpeg(T)); }},
      {"Png", [](const std::string& T, TOrder) { return Png(T); }},
      {"WebP", [](const std::string& T, TOrder) { return WebP(T); }},
      {"WebPExifHeaderBeforeTiff", [](const std::string& T, TOrder) { return WebP(T, true); }},
  };
}

// CMT1 carries Make and DateTime and CMT2 carries DateTimeOriginal, each as a separate TIFF in the
// given order.
std::string RichCr3(TOrder Order) {
  return Cr3(TTiff(Order).Ascii(0, 0x010F, "Canon").Ascii(0, 0x0132, "2001:10:05 12:34:56").Bytes(),
             TTiff(Order).Ascii(0, 0x9003, "2001:10:05 11:00:00").Bytes());
}

std::vector<std::pair<std::string, std::string>> FuzzSeeds() {
  // This TIFF's Exif pointer and next link both point to directory 0 itself, so a reader that
  // follows either one comes back to where it started.
  TTiff Loop(TOrder::MM);
  Loop.Ascii(0, 0x0132, "2001:10:05 12:34:56").Pointer(0, ExifPointer, 0).Next(0, 0);
  // The truncated seed is 8 bytes: its segment length claims 16 bytes, but only "Ex" follows. The
  // explicit size keeps the zero byte inside the length.
  std::vector<std::pair<std::string, std::string>> Seeds = {
      {"rich_ii.jpg", Jpeg(EveryTypeTiff(TOrder::II).Bytes())},
      {"rich_mm.jpg", Jpeg(EveryTypeTiff(TOrder::MM).Bytes())},
      {"empty_ifd0_ii.jpg", Jpeg(TTiff(TOrder::II).Bytes())},
      {"truncated_header.jpg", std::string("\xFF\xD8\xFF\xE1\x00\x10"
                                           "Ex",
                                           8)},
      {"pointer_loop_mm.jpg", Jpeg(Loop.Bytes())},
  };
  // For each order, every container plus Cr3 adds a seed suffixed "_ii" or "_mm". That is 18 per
  // order, so 41 seeds in all.
  for (const TOrder Order : {TOrder::II, TOrder::MM}) {
    const std::string Tiff = RichTiff(Order).Bytes();
    const std::string Suffix = Order == TOrder::II ? "_ii" : "_mm";
    for (const TContainer& C : Containers())
      Seeds.emplace_back("container_" + std::string(C.Name) + Suffix, C.Wrap(Tiff, Order));
    Seeds.emplace_back("container_Cr3" + Suffix, RichCr3(Order));
  }
  return Seeds;
}

// The file is truncated first, and the stream state is checked only after the write, so a failure
// to open is reported by the same runtime_error.
void WriteBytes(const std::filesystem::path& Path, const std::string& Bytes) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  if (!Out)
    throw std::runtime_error("cannot write " + Path.string());
}

// The empty file is resized to Size and each piece is then written at its offset, so unwritten
// ranges read as zeros. A piece past Size extends the file. resize_file throws filesystem_error on
// failure, while stream errors are checked once after all pieces.
void WriteSparse(const std::filesystem::path& Path, int64_t Size, const TPieces& Pieces) {
  WriteBytes(Path, "");
  std::filesystem::resize_file(Path, static_cast<uintmax_t>(Size));
  std::fstream Out(Path, std::ios::binary | std::ios::in | std::ios::out);
  for (const auto& [Offset, Bytes] : Pieces) {
    Out.seekp(static_cast<std::streamoff>(Offset));
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  }
  if (!Out)
    throw std::runtime_error("cannot write " + Path.string());
}

namespace {

// With no zone, TZ is removed: unsetenv does this, and on Windows _putenv_s with an empty value
// does the same.
void SetZone(const std::optional<std::string>& Zone) {
#ifdef _WIN32
  _putenv_s("TZ", Zone ? Zone->c_str() : "");
#else
  if (Zone)
    setenv("TZ", Zone->c_str(), 1);
  else
    unsetenv("TZ");
#endif
}

} // namespace

// The previous TZ is saved only if it was set, so the destructor either restores it or removes TZ
// again.
TTimeZone::TTimeZone(const char* Zone) {
  if (const char* Now = std::getenv("TZ"))
    Old = Now;
  SetZone(std::string(Zone));
}

TTimeZone::~TTimeZone() { SetZone(Old); }

// create_directory returns false for a name that already exists, so a collision simply draws
// another name. Other errors throw filesystem_error, and after 100 collisions the constructor
// throws runtime_error.
TTempDir::TTempDir() {
  // Random names keep test processes that run in parallel apart.
  std::random_device Seed;
  std::mt19937_64 Rng(Seed());
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    auto Candidate = std::filesystem::temp_directory_path() / ("snapstamp-test-" + std::to_string(Rng()));
    if (std::filesystem::create_directory(Candidate)) {
      FPath = std::move(Candidate);
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

// The error_code overload is used so that the destructor never throws when removal fails.
TTempDir::~TTempDir() {
  std::error_code Ignored;
  std::filesystem::remove_all(FPath, Ignored);
}

// The file is written directly under the directory, and its full path is returned as a string.
// WriteBytes throws if it cannot be written.
std::string TTempDir::File(const std::string& Name, const std::string& Bytes) const {
  const auto P = FPath / Name;
  WriteBytes(P, Bytes);
  return P.string();
}

} // namespace fixture
