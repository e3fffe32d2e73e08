// SPDX-License-Identifier: MIT
// The containers besides JPEG: each is found from its first bytes, hands
// the IFD walk the same TIFF structure a JPEG would, bounds the walk by its
// Exif block, and turns every fault of its own structure into false.
#include "exif/vxBounds.h"
#include "exif/vxBoxes.h"
#include "exif/vxJpegInfo.h"

#include "ExifFixture.h"
#include "rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace exif {
namespace {

using fixture::BE32;
using fixture::Box;
using fixture::FullBox;
using fixture::TBoxSize;
using fixture::THeifOptions;
using fixture::TOrder;
using fixture::TTiff;
using Lines = std::vector<std::string>;
using namespace std::string_literals;

constexpr uint16_t TagMake = 0x010F, TagDateTime = 0x0132, TagXResolution = 0x011A,
                   TagDateTimeOriginal = 0x9003;

using fixture::RichTiff;
const Lines RichLines = fixture::RichLines();

struct TResult {
  bool Ok = false;
  Lines List;
};

// Reads the file in full and for the date alone, as renames do; both must
// end alike and keep the same DateTime lines, and neither may raise. The
// bytes are read from memory: no name to go by, the same windowed reads.
TResult Read(const std::string& Bytes) {
  TResult Full, Date;
  static const std::string DateOnly[] = {"DateTime"};
  for (TResult* R : {&Full, &Date}) {
    rtl::TStringList List;
    try {
      R->Ok =
          R == &Date ? ReadExifInfoFromMemory(Bytes, List, DateOnly) : ReadExifInfoFromMemory(Bytes, List);
    } catch (const std::exception& E) {
      ADD_FAILURE() << "raised " << E.what();
    }
    R->List.assign(List.begin(), List.end());
  }
  Lines Dates;
  for (const std::string& Line : Full.List)
    if (Line.rfind("DateTime=", 0) == 0)
      Dates.push_back(Line);
  EXPECT_EQ(Date.Ok, Full.Ok);
  EXPECT_EQ(Date.List, Dates);
  return Full;
}

template <typename F> std::chrono::duration<double> TimeOf(F&& Run) {
  const auto Start = std::chrono::steady_clock::now();
  Run();
  return std::chrono::steady_clock::now() - Start;
}
constexpr std::chrono::seconds Quickly{10};

// ---------------------------------------------------------------------------
// Every container lists what a JPEG with the same TIFF structure lists.

using fixture::TContainer;

class FormatTest : public testing::TestWithParam<std::tuple<TContainer, TOrder>> {};

TEST_P(FormatTest, ListsWhatTheSameJpegLists) {
  const auto& [Format, Order] = GetParam();
  const std::string Tiff = RichTiff(Order).Bytes();
  const TResult AsJpeg = Read(fixture::Jpeg(Tiff));
  ASSERT_TRUE(AsJpeg.Ok);
  ASSERT_EQ(AsJpeg.List, RichLines);
  const TResult R = Read(Format.Wrap(Tiff, Order));
  EXPECT_TRUE(R.Ok);
  EXPECT_EQ(R.List, RichLines);
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatTest,
                         testing::Combine(testing::ValuesIn(fixture::Containers()),
                                          testing::Values(TOrder::II, TOrder::MM)),
                         [](const auto& Info) {
                           return std::string(std::get<0>(Info.param).Name) + "_" +
                                  (std::get<1>(Info.param) == TOrder::II ? "II" : "MM");
                         });

class ContainerTest : public testing::Test {
protected:
  fixture::TTempDir Temp;
};

// CR3 keeps the main and the Exif directory in boxes of their own.
TEST_F(ContainerTest, Cr3ListsCmt1AsTheMainAndCmt2AsTheExifDirectory) {
  for (const TOrder Order : {TOrder::II, TOrder::MM}) {
    SCOPED_TRACE(Order);
    const std::string Cmt1 =
        TTiff(Order).Ascii(0, TagMake, "Canon").Ascii(0, TagDateTime, "2001:10:05 12:34:56").Bytes();
    const std::string Cmt2 = TTiff(Order).Ascii(0, TagDateTimeOriginal, "2001:10:05 11:00:00").Bytes();
    TResult R = Read(fixture::Cr3(Cmt1, Cmt2));
    EXPECT_TRUE(R.Ok);
    EXPECT_EQ(R.List,
              (Lines{"Make=Canon", "DateTime=2001:10:05 12:34:56", "DateTimeOriginal=2001:10:05 11:00:00"}));

    // A broken Exif directory is an error line, as behind a pointer; a
    // broken main directory fails the file.
    R = Read(fixture::Cr3(Cmt1, "MM\0\x2B\0\0\0\x08"s));
    EXPECT_TRUE(R.Ok);
    EXPECT_EQ(R.List, (Lines{"Make=Canon", "DateTime=2001:10:05 12:34:56", "Exif IFD=[ ERROR ]"}));
    R = Read(fixture::Cr3("II*\0\xFF\0\0\0"s, Cmt2));
    EXPECT_FALSE(R.Ok);
    EXPECT_EQ(R.List, (Lines{"DateTimeOriginal=2001:10:05 11:00:00"}));
  }
}

// A JPEG stays a JPEG whatever its name, and bytes of no known format are
// judged by the JPEG reader as before.
TEST_F(ContainerTest, TheFirstBytesDecideTheFormat) {
  const std::string Tiff = RichTiff(TOrder::MM).Bytes();
  for (const char* Name : {"photo.heic", "photo.png", "photo.tif", "photo"}) {
    rtl::TStringList List;
    EXPECT_TRUE(ReadExifInfo(Temp.File(Name, fixture::Jpeg(Tiff)), List)) << Name;
  }
  // Close to a signature is not enough.
  for (const std::string& Bytes :
       {"II*\x01"s + Tiff.substr(4), "\x89PNG\r\n\x1A\x0B"s + fixture::Png(Tiff).substr(8),
        "RIFF"s + fixture::WebP(Tiff).substr(4, 4) + "WEBQ" + fixture::WebP(Tiff).substr(12),
        "FUJIFILMCCD-RAX "s + fixture::Raf(fixture::Jpeg(Tiff)).substr(16)}) {
    EXPECT_FALSE(Read(Bytes).Ok) << testing::PrintToString(Bytes.substr(0, 16));
  }
}

// ---------------------------------------------------------------------------
// The Exif block bounds the walk: the end of the file for TIFF files, the
// end of the box or chunk elsewhere, never JPEG's 64 KiB.

TEST_F(ContainerTest, DirectoriesBeyond64KiBAreReadWhereTheBlockHoldsThem) {
  TTiff T(TOrder::II);
  const int Ifd1 = T.AddDirectory();
  T.Ascii(0, TagDateTime, "2001:10:05 12:34:56").Next(0, Ifd1).PlaceAt(Ifd1, 0x20000);
  T.Add(Ifd1, TagXResolution, fixture::tRational, {300, 1});
  const std::string Tiff = T.Bytes();
  const Lines Both = {"DateTime=2001:10:05 12:34:56", "XResolution=300/1"};
  for (const std::string& File :
       {Tiff, fixture::Png(Tiff), fixture::WebP(Tiff), fixture::Heif(Tiff), fixture::JpegXl(Tiff)}) {
    const TResult R = Read(File);
    EXPECT_TRUE(R.Ok);
    EXPECT_EQ(R.List, Both);
  }
}

TEST_F(ContainerTest, ValuesPastTheBlockFailTheirDirectoryAndLinksThereEndTheChain) {
  // An ASCII value of 8 bytes, and IFD1, just past the end of the TIFF
  // bytes: inside a TIFF file with more bytes after them, outside the block
  // of every other container, where the container's own bytes follow. The
  // value fails IFD0; the link ends the chain, and IFD0 stands.
  for (const bool Directory : {false, true}) {
    SCOPED_TRACE(Directory ? "next directory" : "value");
    const auto Build = [&](uint32_t Field) {
      TTiff T(TOrder::MM);
      T.Ascii(0, TagDateTime, "2001:10:05 12:34:56");
      if (Directory)
        T.NextRaw(0, Field);
      else
        T.Raw(0, TagMake, fixture::tAscii, 8, Field);
      return T.Bytes();
    };
    const std::string Tiff = Build(static_cast<uint32_t>(Build(0).size()));
    const TResult InTiffFile = Read(Tiff + std::string(64, '\0'));
    EXPECT_TRUE(InTiffFile.Ok);
    for (const std::string& File :
         {fixture::Png(Tiff), fixture::WebP(Tiff), fixture::Heif(Tiff), fixture::JpegXl(Tiff)}) {
      const TResult R = Read(File + std::string(64, '\0'));
      EXPECT_EQ(R.Ok, Directory);
      EXPECT_EQ(R.List, Lines{"DateTime=2001:10:05 12:34:56"});
    }
  }
}

// The read budget of a block larger than 1 MiB is the block's size: a TIFF
// file lists its 1.6 MB ICC profile and the date after it, while values that
// overlap still stop the walk once they cost the file's size, and the date
// read before them stands.
TEST_F(ContainerTest, ReadBudgetScalesWithTheBlock) {
  constexpr uint32_t ProfileSize = 1'600'000, TagIccProfile = 0x8773;
  for (const TOrder Order : {TOrder::II, TOrder::MM}) {
    SCOPED_TRACE(Order);
    TTiff T(Order);
    T.Add(0, TagIccProfile, fixture::tUndefined, std::vector<uint32_t>(ProfileSize, 0xAB))
        .Ascii(0, TagDateTime, "2001:10:05 12:34:56");
    const std::string Tiff = T.Bytes(); // the stream reads it in place
    TvxExifStream S(Tiff);
    rtl::TStringList List;
    EXPECT_TRUE(ReadExifFromStream(S, List));
    EXPECT_FALSE(S.BudgetSpent());
    ASSERT_EQ(List.Count(), 2);
    EXPECT_EQ(List.ValueFromIndex(0).size(), size_t{ProfileSize} * 3 - 1);
    EXPECT_EQ(List[1], "DateTime=2001:10:05 12:34:56");

    TTiff Overlapping(Order);
    Overlapping.Ascii(0, TagDateTime, "2001:10:05 12:34:56");
    for (int I = 0; I < 10; ++I)
      Overlapping.Raw(0, TagIccProfile, fixture::tUndefined, ProfileSize, 0x100);
    const std::string File = Overlapping.Bytes() + std::string(ProfileSize + 0x100, '\0');
    TvxExifStream Hostile(File);
    List.Clear();
    EXPECT_TRUE(ReadExifFromStream(Hostile, List));
    EXPECT_TRUE(Hostile.BudgetSpent());
    ASSERT_EQ(List.Count(), 2); // the file's size pays for one profile, not two
    EXPECT_EQ(List[0], "DateTime=2001:10:05 12:34:56");
  }
}

// ---------------------------------------------------------------------------
// Files beyond 4 GiB, written sparse: container walks use 64-bit positions,
// while the IFD walk keeps its 32-bit signed offsets from the TIFF header.

constexpr int64_t GiB = int64_t{1} << 30;

TResult ReadFile(const std::string& Name) {
  rtl::TStringList List;
  const bool Ok = ReadExifInfo(Name, List);
  return {Ok, {List.begin(), List.end()}};
}

// A PNG chunk as the file holds it, its CRC left zero.
std::string PngChunk(std::string_view Type, std::string_view Data) {
  return BE32(static_cast<uint32_t>(Data.size())) + std::string(Type) + std::string(Data) + BE32(0);
}

TEST_F(ContainerTest, PngWhoseExifChunkFollowsSixGiBOfImageData) {
  for (const TOrder Order : {TOrder::II, TOrder::MM}) {
    SCOPED_TRACE(Order);
    const std::string Head = "\x89PNG\r\n\x1A\n"s + PngChunk("IHDR", BE32(1) + BE32(1) + "\x08\x02\0\0\0"s);
    fixture::TPieces Pieces = {{0, Head}};
    int64_t Pos = static_cast<int64_t>(Head.size());
    // Three IDAT chunks of the largest length PNG allows; their data are holes.
    for (int I = 0; I < 3; ++I) {
      Pieces.emplace_back(Pos, BE32(0x7FFFFFFF) + "IDAT");
      Pos += 12 + int64_t{0x7FFFFFFF};
    }
    const std::string Tail = PngChunk("eXIf", RichTiff(Order).Bytes()) + PngChunk("IEND", "");
    Pieces.emplace_back(Pos, Tail);
    ASSERT_GT(Pos, 6 * GiB);
    const std::string Name = (Temp.Path() / "big.png").string();
    fixture::WriteSparse(Name, Pos + static_cast<int64_t>(Tail.size()), Pieces);
    const TResult R = ReadFile(Name);
    EXPECT_TRUE(R.Ok);
    EXPECT_EQ(R.List, RichLines);
  }
}

// TIFF offsets count from the file's start and are read as signed 32-bit
// numbers, so a TIFF file's directories and values lie in its first 2 GiB;
// the file itself may be larger than 4 GiB (a size that 32 bits cannot
// hold), and IFD1 and its value sit just below 2 GiB here.
TEST_F(ContainerTest, TiffLargerThanFourGiBWithIfd1JustBelowTwoGiB) {
  constexpr uint32_t Ifd1At = 0x7FFFFF00;
  for (const TOrder Order : {TOrder::II, TOrder::MM}) {
    SCOPED_TRACE(Order);
    TTiff T(Order);
    T.Ascii(0, TagDateTime, "2001:10:05 12:34:56").NextRaw(0, Ifd1At);
    const std::string Ifd1 = T.Word(1) + T.Word(TagXResolution) + T.Word(fixture::tRational) + T.Long(1) +
                             T.Long(Ifd1At + 18) + T.Long(0) + T.Long(300) + T.Long(1);
    const std::string Name = (Temp.Path() / "big.tif").string();
    fixture::WriteSparse(Name, 4 * GiB + 100, {{0, T.Bytes()}, {Ifd1At, Ifd1}});
    const TResult R = ReadFile(Name);
    EXPECT_TRUE(R.Ok);
    EXPECT_EQ(R.List, (Lines{"DateTime=2001:10:05 12:34:56", "XResolution=300/1"}));
  }
}

// ---------------------------------------------------------------------------
// Hostile containers: truncated, sizes past the end, loops, floods.

std::string Replace(std::string S, const std::string& From, const std::string& To) {
  const size_t At = S.find(From);
  if (At == std::string::npos)
    throw std::logic_error("fixture lacks " + From);
  return S.replace(At, From.size(), To);
}

// The 'iloc' box of a HEIF fixture with its body replaced.
std::string HeifWithIloc(const std::string& Tiff, const std::string& Body, uint8_t Version = 1) {
  const std::string H = fixture::Heif(Tiff);
  const size_t At = H.find("iloc") - 4;
  const uint32_t Size =
      static_cast<uint32_t>(static_cast<uint8_t>(H[At]) << 24 | static_cast<uint8_t>(H[At + 1]) << 16 |
                            static_cast<uint8_t>(H[At + 2]) << 8 | static_cast<uint8_t>(H[At + 3]));
  const std::string NewIloc = FullBox("iloc", Version, Body);
  std::string R = H.substr(0, At) + NewIloc + H.substr(At + Size);
  // The meta box grows or shrinks with it.
  const size_t Meta = R.find("meta") - 4;
  const uint32_t OldMeta =
      static_cast<uint32_t>(static_cast<uint8_t>(R[Meta]) << 24 | static_cast<uint8_t>(R[Meta + 1]) << 16 |
                            static_cast<uint8_t>(R[Meta + 2]) << 8 | static_cast<uint8_t>(R[Meta + 3]));
  return R.replace(Meta, 4, BE32(OldMeta + static_cast<uint32_t>(NewIloc.size()) - Size));
}

struct THostileCase {
  const char* Name;
  std::string Bytes;
};
void PrintTo(const THostileCase& C, std::ostream* Os) { *Os << C.Name; }

std::vector<THostileCase> HostileCases() {
  const std::string Tiff = RichTiff(TOrder::MM).Bytes();
  const std::string Heic = fixture::Heif(Tiff);
  const std::string Ftyp = Box("ftyp", "heic"s + BE32(0) + "mif1");
  // An item location: ID 2, construction method, reference 0, base offset, one extent.
  const auto Item = [](uint16_t Method, const std::string& Base, const std::string& Extent) {
    return "\0\x02"s + std::string{'\0', static_cast<char>(Method)} + "\0\0"s + Base + "\0\x01"s + Extent;
  };
  const std::string Png = fixture::Png(Tiff), WebP = fixture::WebP(Tiff),
                    Raf = fixture::Raf(fixture::Jpeg(Tiff));
  const auto Flood = [](const std::string& Head, const std::string& Unit, size_t N) {
    std::string S = Head;
    for (size_t I = 0; I < N; ++I)
      S += Unit;
    return S;
  };
  return {
      // TIFF files.
      {"TiffHeaderOnly", "II*\0"s},
      {"TiffIfd0PastTheEnd", "MM\0*\0\0\x10\0"s},
      {"TiffIfd0AtTheLargestOffset", "MM\0*\x7F\xFF\xFF\xFF"s},
      // HEIF boxes.
      {"HeifFtypOnly", Ftyp},
      {"HeifFirstBoxNotFtyp", Replace(Heic, "ftyp", "free")},
      {"HeifNoMeta", Replace(Heic, "meta", "mote")},
      {"HeifNoExifItem", Replace(Heic, "Exif", "mime")},
      {"HeifNoIloc", Replace(Heic, "iloc", "iloq")},
      {"HeifBoxSmallerThanItsHeader", Ftyp + BE32(4) + "meta"},
      {"HeifBoxPastTheEndOfTheFile", Ftyp + BE32(0x1000) + "meta" + BE32(0)},
      {"HeifBoxPastItsParent", Ftyp + FullBox("meta", 0, BE32(100) + "iinf")},
      {"Heif64BitSizePastTheEnd", Ftyp + BE32(1) + "meta" + BE32(0x7FFFFFFF) + BE32(0xFFFFFFFF)},
      {"Heif64BitSizeLargest", Ftyp + BE32(1) + "meta" + BE32(0xFFFFFFFF) + BE32(0xFFFFFFFF)},
      {"Heif64BitSizeCut", Ftyp + BE32(1) + "meta" + BE32(0)},
      {"HeifIlocVersion3", HeifWithIloc(Tiff, "\x44\0\0\0"s, 3)},
      {"HeifIlocFieldSize2", HeifWithIloc(Tiff, "\x22\0\0\x01"s + Item(0, "", "\0\0\0\0"s))},
      {"HeifIlocItemCountPastTheBox", HeifWithIloc(Tiff, "\x44\0\xFF\xFF"s)},
      {"HeifIlocMillionsOfItems",
       HeifWithIloc(Tiff, "\x44\0"s + "\xFF\xFF\xFF\xFF"s + std::string(6 * 70000, '\0'), 2)},
      {"HeifExifInTwoExtents",
       HeifWithIloc(Tiff, "\x44\0\0\x01"s + "\0\x02\0\0\0\0\0\x02"s + std::string(16, '\0'))},
      {"HeifExifInAnotherItem", HeifWithIloc(Tiff, "\x44\0\0\x01"s + Item(2, "", BE32(0) + BE32(10)))},
      {"HeifExifInIdatWithoutIdat", HeifWithIloc(Tiff, "\x44\0\0\x01"s + Item(1, "", BE32(0) + BE32(10)))},
      {"HeifExtentPastTheEnd",
       HeifWithIloc(Tiff, "\x44\0\0\x01"s + Item(0, "", BE32(0x100) + BE32(0x7FFFFFFF)))},
      {"HeifOffsetsOverflow64Bits",
       HeifWithIloc(Tiff, "\x88\x80\0\x01"s + Item(0, std::string(8, '\xFF'), std::string(16, '\xFF')))},
      {"HeifTiffOffsetPastTheItem", Replace(Heic, BE32(0) + "MM", BE32(0xFFFFFFF0) + "MM")},
      {"HeifMillionsOfBoxes", Flood(Ftyp, Box("free", ""), 200000) + Heic.substr(Ftyp.size())},
      {"HeifMillionsOfInfe",
       Ftyp + FullBox("meta", 0,
                      FullBox("iloc", 1, "\x44\0\0\0"s) +
                          FullBox("iinf", 0,
                                  "\0\0"s + Flood("", FullBox("infe", 2, "\0\x01\0\0mime\0"s), 20000)))},
      // CR3.
      {"Cr3NoMoov", Replace(fixture::Cr3(Tiff, Tiff), "moov", "moof")},
      {"Cr3OtherUuid", Replace(fixture::Cr3(Tiff, Tiff), "\x85\xC0", "\x85\xC1")},
      {"Cr3NoCmt1", Replace(fixture::Cr3(Tiff, Tiff), "CMT1", "CMT3")},
      {"Cr3Cmt1TooShort", fixture::Cr3("II*", Tiff)},
      // JPEG XL.
      {"JpegXlNoExifBox", Replace(fixture::JpegXl(Tiff), "Exif", "brob")},
      {"JpegXlTiffOffsetPastTheBox", Replace(fixture::JpegXl(Tiff), "Exif" + BE32(0), "Exif" + BE32(0x100))},
      // RAF.
      {"RafCutInItsHeader", Raf.substr(0, 90)},
      {"RafJpegPastTheEnd", Raf.substr(0, 84) + BE32(0x7FFFFFF0) + BE32(16) + Raf.substr(92)},
      {"RafJpegLengthPastTheEnd", Raf.substr(0, 88) + BE32(0xFFFFFFFF) + Raf.substr(92)},
      {"RafJpegLength0", Raf.substr(0, 88) + BE32(0) + Raf.substr(92)},
      {"RafJpegIsTheRafItself", Raf.substr(0, 84) + BE32(0) + BE32(16) + Raf.substr(92)},
      // PNG.
      {"PngNoExif", Replace(Png, "eXIf", "tEXt")},
      {"PngExifAfterIend", Replace(Replace(Png, "eXIf", "eXIq"), "IEND", "eXIf")},
      {"PngChunkLengthAbove2GiB", Replace(Png, BE32(13) + "IHDR", BE32(0x80000000) + "IHDR")},
      {"PngChunkPastTheEnd", Replace(Png, BE32(13) + "IHDR", BE32(0x10000) + "IHDR")},
      {"PngExifCut", Png.substr(0, Png.find("eXIf") + 20)},
      {"PngMillionsOfChunks",
       Flood("\x89PNG\r\n\x1A\n"s, BE32(0) + "tEXt" + BE32(0), 150000) + Png.substr(8)},
      // WebP.
      {"WebPRiffSizePastTheEnd", WebP.substr(0, 4) + fixture::LE32(0x7FFFFFFF) + WebP.substr(8)},
      {"WebPChunkPastTheRiffData", Replace(WebP, "EXIF" + fixture::LE32(static_cast<uint32_t>(Tiff.size())),
                                           "EXIF" + fixture::LE32(0x10000))},
      {"WebPNoExif", Replace(WebP, "EXIF", "XMP ")},
      {"WebPCut", WebP.substr(0, WebP.size() - 10)},
  };
}

class HostileTest : public testing::TestWithParam<THostileCase> {};

TEST_P(HostileTest, IsFalseWithoutRaisingAndQuickly) {
  TResult R;
  EXPECT_LT(TimeOf([&] { R = Read(GetParam().Bytes); }), Quickly);
  EXPECT_FALSE(R.Ok);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileTest, testing::ValuesIn(HostileCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// IFD0 chained to itself: the link ends the chain, in a TIFF file as in the
// other containers, and IFD0 stands.
TEST_F(ContainerTest, DirectoryChainedToItselfEndsTheChain) {
  const std::string LoopTiff =
      TTiff(TOrder::II).Ascii(0, TagDateTime, "2001:10:05 12:34:56").NextRaw(0, 8).Bytes();
  for (const std::string& File : {LoopTiff, fixture::Heif(LoopTiff), fixture::Png(LoopTiff)}) {
    const TResult R = Read(File);
    EXPECT_TRUE(R.Ok);
    EXPECT_EQ(R.List, Lines{"DateTime=2001:10:05 12:34:56"});
  }
}

// Every container cut at every length: false or true, never an error, and
// true only with every line. (A single byte matches no signature and goes to
// the JPEG reader, which raises for it as for any file that ends in its
// marker scan.)
TEST_F(ContainerTest, EveryTruncationEndsCleanly) {
  const std::string Tiff = TTiff(TOrder::II).Ascii(0, TagDateTime, "2001:10:05 12:34:56").Bytes();
  // One of each container; the HEIF one with a 64-bit box size.
  std::vector<std::string> Files = {fixture::Cr3(Tiff, TTiff(TOrder::II).Bytes())};
  const std::set<std::string> OnePerContainer = {"Tiff", "HeifMdat64BitSize", "JpegXl", "Raf", "Png", "WebP"};
  for (const TContainer& Format : fixture::Containers())
    if (OnePerContainer.count(Format.Name) != 0)
      Files.push_back(Format.Wrap(Tiff, TOrder::II));
  for (const std::string& Whole : Files) {
    SCOPED_TRACE(testing::PrintToString(Whole.substr(0, 16)));
    for (size_t Length = 2; Length < Whole.size(); ++Length) {
      const TResult R = Read(Whole.substr(0, Length));
      if (R.Ok) {
        EXPECT_EQ(R.List, Lines{"DateTime=2001:10:05 12:34:56"}) << Length;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The one bounds check and the box walk's limits.

TEST(CheckedSpanTest, SizesAndOffsetsAreComparedWithoutOverflow) {
  constexpr uint64_t Max = std::numeric_limits<uint64_t>::max();
  struct TCase {
    uint64_t Offset, Size;
    TvxSpan Within;
    bool Ok;
  } const Cases[] = {
      {0, 0, {0, 0}, true},     {0, 10, {0, 10}, true},     {10, 0, {0, 10}, true},
      {0, 11, {0, 10}, false},  {11, 0, {0, 10}, false},    {4, 7, {0, 10}, false},
      {4, 6, {4, 10}, true},    {3, 1, {4, 10}, false},     {5, Max, {0, 10}, false},
      {Max, 1, {0, 10}, false}, {Max, Max, {0, 10}, false}, {1, Max - 0, {0, INT64_MAX}, false},
      {0, 1, {-5, 10}, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Offset << "+" << C.Size << " in [" << C.Within.Start << ", "
                                    << C.Within.End << ")");
    try {
      const TvxSpan S = CheckedSpan(C.Offset, C.Size, C.Within, "Limit hit");
      EXPECT_TRUE(C.Ok);
      EXPECT_EQ(S.Start, static_cast<int64_t>(C.Offset));
      EXPECT_EQ(S.Size(), static_cast<int64_t>(C.Size));
    } catch (const rtl::Exception& E) {
      EXPECT_FALSE(C.Ok);
      EXPECT_EQ(E.GetMessage(), "Limit hit");
    }
  }
}

// The messages name the limit that ended a walk.
TEST_F(ContainerTest, BoxWalksSayWhichLimitEndedThem) {
  struct TCase {
    std::string Bytes;
    const char* Message;
  } const Cases[] = {
      {Box("free", "") + BE32(7) + "free", "Box smaller than its header"},
      {Box("free", "") + BE32(9) + "free", "Box past the end of its parent"},
      {Box("free", "") + BE32(1) + "free", "Box content past the end of its box"},
      {std::string(8 * (TvxBoxWalk::MaxBoxes + 1), '\0'), nullptr}, // size 0: one box to the end
  };
  for (const TCase& C : Cases) {
    TvxExifStream S(C.Bytes);
    TvxBoxWalk Walk(S, {0, static_cast<int64_t>(C.Bytes.size())});
    TvxBox Box;
    try {
      while (Walk.Next(Box)) {
      }
      EXPECT_EQ(C.Message, nullptr);
    } catch (const rtl::Exception& E) {
      ASSERT_NE(C.Message, nullptr) << E.GetMessage();
      EXPECT_EQ(E.GetMessage(), C.Message);
    }
  }
  std::string Many;
  for (int64_t I = 0; I <= TvxBoxWalk::MaxBoxes; ++I)
    Many += Box("free", "");
  TvxExifStream S(Many);
  TvxBoxWalk Walk(S, {0, static_cast<int64_t>(Many.size())});
  TvxBox Box;
  try {
    while (Walk.Next(Box)) {
    }
    ADD_FAILURE() << "walked " << TvxBoxWalk::MaxBoxes + 1 << " boxes";
  } catch (const rtl::Exception& E) {
    EXPECT_EQ(E.GetMessage(), "Too many boxes");
  }
}

} // namespace
} // namespace exif
