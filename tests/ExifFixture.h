// SPDX-License-Identifier: MIT
// Builds small JPEG files with Exif data in memory, for tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fixture {

// A JPEG (SOI, APP0, APP1 "Exif", EOI) whose IFD0 holds the given ASCII tags
// in order, stored big-endian ("MM").
std::string JpegWithAsciiTags(const std::vector<std::pair<uint16_t, std::string>>& Tags);

// A JPEG whose IFD0 holds Make and the given DateTime.
std::string JpegWithDateTime(const std::string& DateTime);

// Writes Bytes to Path, replacing it.
void WriteBytes(const std::filesystem::path& Path, const std::string& Bytes);

// Writes a file of Size bytes that holds each piece's bytes at its offset
// and zeros elsewhere, replacing Path. The zeros are holes the file system
// does not store, so a file of gigabytes takes a few blocks of disk.
using TPieces = std::vector<std::pair<int64_t, std::string>>;
void WriteSparse(const std::filesystem::path& Path, int64_t Size, const TPieces& Pieces);

// Field types and the tags that point to sub-directories.
enum : uint16_t {
  tByte = 1,
  tAscii = 2,
  tShort = 3,
  tLong = 4,
  tRational = 5,
  tSByte = 6,
  tUndefined = 7,
  tSShort = 8,
  tSLong = 9,
  tSRational = 10,
  tFloat = 11,
  tDouble = 12,
  tIfd = 13,
};
enum : uint16_t { ExifPointer = 0x8769, GPSPointer = 0x8825, InteropPointer = 0xA005 };

enum class TOrder { II, MM };
inline std::ostream& operator<<(std::ostream& Os, TOrder Order) {
  return Os << (Order == TOrder::II ? "II" : "MM");
}

// Composes a TIFF structure (header, directories, out-of-line values) in
// either byte order. Directory 0 is IFD0; directories are laid out in the
// order they were added, followed by the out-of-line values, then by the
// directories given a fixed offset. Put() overwrites any bytes afterwards,
// for hostile cases the builder cannot express.
class TTiff {
public:
  explicit TTiff(TOrder Order);

  // Adds an empty directory and returns its index.
  int AddDirectory();

  // An entry whose value is Elements encoded by the type's width (1 byte for
  // BYTE, ASCII, UNDEFINED and unknown types, 2 for SHORT, 4 for LONG, SLONG,
  // FLOAT and each half of a RATIONAL); stored inline when it fits 4 bytes.
  // Count is the number of elements (pairs for RATIONALs) unless given.
  TTiff& Add(int Dir, uint16_t Tag, uint16_t Type, const std::vector<uint32_t>& Elements,
             std::optional<uint32_t> Count = std::nullopt);
  // An ASCII entry holding Text followed by a NUL.
  TTiff& Ascii(int Dir, uint16_t Tag, std::string_view Text);
  // FLOAT and DOUBLE entries holding Values, in the byte order of the TIFF.
  TTiff& Floats(int Dir, uint16_t Tag, const std::vector<float>& Values);
  TTiff& Doubles(int Dir, uint16_t Tag, const std::vector<double>& Values);
  // An entry whose value-or-offset field is Field as it stands; nothing else is stored.
  TTiff& Raw(int Dir, uint16_t Tag, uint16_t Type, uint32_t Count, uint32_t Field);
  // A LONG entry holding the offset of directory Target.
  TTiff& Pointer(int Dir, uint16_t Tag, int Target);

  // The next-directory offset of Dir: directory Target, or a raw value.
  TTiff& Next(int Dir, int Target);
  TTiff& NextRaw(int Dir, uint32_t Offset);
  // Places Dir at a fixed TIFF offset beyond everything else.
  TTiff& PlaceAt(int Dir, uint32_t Offset);
  // Writes Bytes at a TIFF offset of the result, growing it with zeros as needed.
  TTiff& Put(uint32_t Offset, std::string_view Bytes);

  std::string Word(uint16_t V) const;
  std::string Long(uint32_t V) const;
  std::string Bytes() const;

private:
  struct TEntry {
    uint16_t Tag, Type;
    uint32_t Count;
    std::string Value;             // stored inline when it fits 4 bytes, else out of line
    std::optional<uint32_t> Field; // raw value-or-offset field
    std::optional<int> Target;     // directory whose offset is the field
  };
  struct TDirectory {
    std::vector<TEntry> Entries;
    std::optional<int> NextDir;
    uint32_t NextRaw = 0;
    std::optional<uint32_t> FixedOffset;
  };

  TOrder Order;
  std::vector<TDirectory> Dirs;
  std::vector<std::pair<uint32_t, std::string>> Patches;
};

// A marker segment: FF, Marker, the 16-bit big-endian length (payload + 2,
// cut to 16 bits) and the payload.
std::string Segment(uint8_t Marker, std::string_view Payload);
// The APP0 segment of a JFIF file.
std::string Jfif();
// The APP1 segment holding "Exif", 00 00 and the TIFF bytes.
std::string ExifSegment(std::string_view Tiff);
// SOI, APP0, the Exif APP1 segment over Tiff, EOI, then Trailer.
std::string Jpeg(std::string_view Tiff, std::string_view Trailer = {});

// ---------------------------------------------------------------------------
// The other containers, each around the bytes of a TIFF structure.

// Big-endian and little-endian 32-bit values, as containers store them.
std::string BE32(uint32_t V);
std::string LE32(uint32_t V);

// An ISO base media box: the 32-bit size, or 1 and a 64-bit size (Large),
// or 0 for a box that runs to the end of the file (Open); then the type.
enum class TBoxSize { Normal, Large, Open };
std::string Box(std::string_view Type, std::string_view Payload, TBoxSize Size = TBoxSize::Normal);
// A full box: version, three bytes of flags, then the payload.
std::string FullBox(std::string_view Type, uint8_t Version, std::string_view Payload);

struct THeifOptions {
  std::string Brand = "heic";
  uint8_t IlocVersion = 1;              // 0, 1 or 2
  uint8_t InfeVersion = 2;              // 2 or 3
  bool InIdat = false;                  // the Exif item in 'idat' (construction method 1)
  TBoxSize MdatSize = TBoxSize::Normal; // the last box, holding the image and the Exif item
  std::string Prefix = {};              // bytes between the 4-byte offset and the TIFF header
};
// 'ftyp', 'meta' (hdlr, pitm, iinf with an image item and an 'Exif' item,
// iloc, and idat when asked), then 'mdat'.
std::string Heif(std::string_view Tiff, const THeifOptions& Options = {});
// 'ftyp' with brand 'crx ', then 'moov' holding the metadata 'uuid' box
// with 'CMT1' (the main directory's TIFF) and 'CMT2' (the Exif directory's).
std::string Cr3(std::string_view Cmt1, std::string_view Cmt2);
// The JPEG XL signature box, 'ftyp', a codestream box, then the 'Exif' box.
std::string JpegXl(std::string_view Tiff);
// A RAF header whose words at 84 and 88 name Jpeg, stored after it.
std::string Raf(std::string_view Jpeg);
// The PNG signature, IHDR, eXIf over Tiff, IDAT and IEND.
std::string Png(std::string_view Tiff);
// A RIFF WebP file: VP8X, VP8 and an EXIF chunk over Tiff (after
// "Exif\0\0" with ExifPrefix).
std::string WebP(std::string_view Tiff, bool ExifPrefix = false);
// A TIFF with every supported field type, the three pointer tags (Exif,
// GPS, Interoperability) and an IFD1 chained after IFD0.
TTiff EveryTypeTiff(TOrder Order);

// IFD0 with Make, DateTime and the Exif IFD, chained to IFD1; RichLines()
// are the lines every container around it lists.
TTiff RichTiff(TOrder Order);
std::vector<std::string> RichLines();

// One way of wrapping a TIFF structure into a file of a container.
struct TContainer {
  const char* Name;
  std::function<std::string(const std::string& Tiff, TOrder Order)> Wrap;
};
// Names a container in test output (GoogleTest finds it by argument lookup).
inline void PrintTo(const TContainer& C, std::ostream* Os) { *Os << C.Name; }
// Every container besides JPEG and CR3 (which needs two TIFF structures),
// HEIF in each 'iloc' and 'infe' layout, the raw formats with their own
// TIFF signatures.
std::vector<TContainer> Containers();
// A CR3 file whose CMT1 holds Make and DateTime and whose CMT2 holds
// DateTimeOriginal.
std::string RichCr3(TOrder Order);

// The hand-made seeds of the fuzzer, as file name and bytes: rich JPEG files
// in both byte orders, an empty IFD0, a header cut short, a pointer loop,
// and one file of every container in both byte orders ("container_" and
// its name). fuzz/MakeSeeds.cpp writes them; the real photos come from
// fuzz/corpus/.
std::vector<std::pair<std::string, std::string>> FuzzSeeds();

// Sets TZ, the time zone of the C library's local time, for as long as the
// object lives ("UTC0", "JST-9"); the old setting comes back after.
class TTimeZone {
public:
  explicit TTimeZone(const char* Zone);
  ~TTimeZone();
  TTimeZone(const TTimeZone&) = delete;
  TTimeZone& operator=(const TTimeZone&) = delete;

private:
  std::optional<std::string> Old;
};

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TTempDir {
public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::filesystem::path& Path() const noexcept { return FPath; }
  // Writes Bytes to a file of the directory and returns its path as a string.
  std::string File(const std::string& Name, const std::string& Bytes) const;

private:
  std::filesystem::path FPath;
};

} // namespace fixture
