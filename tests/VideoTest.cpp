// SPDX-License-Identifier: MIT
// Videos: each place that keeps the recording time is listed with its value
// as stored, then DateTime holds the time used: Apple's creation date as
// written, else the movie header's UTC time in the machine's time zone,
// else an AVI file's IDIT text. Every case runs under UTC and under Japan's
// time (nine hours ahead, no summer time).
#include "exif/vxJpegInfo.h"

#include "ExifFixture.h"
#include "VideoFixture.h"
#include "rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace exif {
namespace {

using fixture::BE32;
using fixture::MovieBox;
using fixture::MovieFile;
using fixture::TMetaPlace;
using fixture::TMovie;
using Lines = std::vector<std::string>;
using namespace std::string_literals;

constexpr int64_t GiB = int64_t{1} << 30;
// 2021-07-04 09:08:07 UTC, seconds since 1904.
constexpr uint64_t July2021 = 1625389687 + fixture::Seconds1904To1970;
// 2100-01-01 00:00:00 UTC: more than 32 bits hold.
constexpr uint64_t Year2100 = 4102444800 + fixture::Seconds1904To1970;

// Ok is the reader's return value, and List the lines it gave, in order.
struct TResult {
  bool Ok = false;
  Lines List;
};

// Reads the file in full and for DateTime alone, as renames do; both must
// end alike with the same DateTime line, and neither may raise.
TResult Read(const std::string& Bytes) {
  // One loop fills both results, so both reads go through the same catch and copy.
  TResult Full, Date;
  // Asks for DateTime alone, as renames do.
  static const std::string DateOnly[] = {"DateTime"};
  for (TResult* R : {&Full, &Date}) {
    rtl::TStringList List;
    // An exception counts as a test failure instead of ending the test. Ok then stays false, and
    // any lines gathered so far are still copied.
    try {
      R->Ok =
          R == &Date ? ReadExifInfoFromMemory(Bytes, List, DateOnly) : ReadExifInfoFromMemory(Bytes, List);
    } catch (const std::exception& E) {
      ADD_FAILURE() << "raised " << E.what();
    }
    R->List.assign(List.begin(), List.end());
  }
  // The date-only read must return exactly these lines: the DateTime lines of the full read, found
  // by a prefix test (rfind at 0) and kept in order.
  Lines Dates;
  for (const std::string& Line : Full.List)
    if (Line.rfind("DateTime=", 0) == 0)
      Dates.push_back(Line);
  EXPECT_EQ(Date.Ok, Full.Ok);
  EXPECT_EQ(Date.List, Dates);
  return Full;
}

// Reads from a path, with no date-only comparison. The sparse 5 GiB file needs this, since it
// cannot be held as a string.
TResult ReadFile(const std::string& Name) {
  rtl::TStringList List;
  const bool Ok = ReadExifInfo(Name, List);
  return {Ok, {List.begin(), List.end()}};
}

// The parameter is a POSIX TZ string, "UTC0" or "JST-9".
class VideoTest : public testing::TestWithParam<const char*> {
protected:
  bool InJapan() const { return std::string(GetParam()) == "JST-9"; }
  // The lines Sources and then DateTime, its time in UTC or in Japan.
  Lines Expected(Lines Sources, const char* Utc = nullptr, const char* Japan = nullptr) const {
    // With no Utc, no DateTime line is expected. With no Japan, the time is the same in both
    // zones, as for Apple or AVI text used as written. Example: Utc "2021:07:04 09:08:07" and
    // Japan "2021:07:04 18:08:07" give the second under JST-9.
    if (Utc != nullptr)
      Sources.push_back("DateTime="s + (InJapan() && Japan != nullptr ? Japan : Utc));
    return Sources;
  }

  // Built from the parameter and kept for the whole test; Temp is a fresh directory for files
  // written to disk.
  fixture::TTimeZone Zone{GetParam()};
  fixture::TTempDir Temp;
};

// ---------------------------------------------------------------------------
// The movie header

TEST_P(VideoTest, MovieHeaderTimesAreUtcShownInTheLocalZone) {
  const std::string V0 = "MovieCreationTimeUTC=2021:07:04 09:08:07";
  // Year2100 is 6185289600 seconds since 1904, above 2^32 (4294967296), so only version 1 holds
  // it. A zero time is shown as zeros and gives no DateTime. 255485145600 lies past year 9999 and
  // is shown raw. An unknown version or a missing header gives no line at all, yet the read still
  // succeeds.
  struct TCase {
    const char* Name;
    TMovie Movie;
    Lines Sources;
    const char *Utc, *Japan;
  } const Cases[] = {
      {"version 0", {.CreationTime = July2021}, {V0}, "2021:07:04 09:08:07", "2021:07:04 18:08:07"},
      {"version 1",
       {.MvhdVersion = 1, .CreationTime = July2021},
       {V0},
       "2021:07:04 09:08:07",
       "2021:07:04 18:08:07"},
      {"version 1 beyond 32 bits",
       {.MvhdVersion = 1, .CreationTime = Year2100},
       {"MovieCreationTimeUTC=2100:01:01 00:00:00"},
       "2100:01:01 00:00:00",
       "2100:01:01 09:00:00"},
      {"zero is unset", {}, {"MovieCreationTimeUTC=0000:00:00 00:00:00"}, nullptr, nullptr},
      {"zero in version 1",
       {.MvhdVersion = 1},
       {"MovieCreationTimeUTC=0000:00:00 00:00:00"},
       nullptr,
       nullptr},
      {"beyond year 9999",
       {.MvhdVersion = 1, .CreationTime = 253402300800 + fixture::Seconds1904To1970},
       {"MovieCreationTimeUTC=255485145600"},
       nullptr,
       nullptr},
      {"largest 64-bit time",
       {.MvhdVersion = 1, .CreationTime = UINT64_MAX},
       {"MovieCreationTimeUTC=18446744073709551615"},
       nullptr,
       nullptr},
      {"unknown version", {.MvhdVersion = 2, .CreationTime = July2021}, {}, nullptr, nullptr},
      {"no movie header", {.MvhdVersion = std::nullopt, .CreationTime = July2021}, {}, nullptr, nullptr},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Every case keeps the default brand, with 'mdat' before 'moov'.
    const TResult R = Read(MovieFile(C.Movie));
    EXPECT_TRUE(R.Ok);
    EXPECT_EQ(R.List, Expected(C.Sources, C.Utc, C.Japan));
  }
}

// A movie made late in the UTC day belongs to the next day in Japan.
TEST_P(VideoTest, TheLocalDateCanBeAnotherDay) {
  // 14 h 51 min 52 s is 53512 seconds, taking 09:08:07 UTC to 23:59:59. Nine hours on, Japan
  // reaches 08:59:59 on the next day.
  const TResult R = Read(MovieFile({.CreationTime = July2021 + 14 * 3600 + 51 * 60 + 52}));
  EXPECT_TRUE(R.Ok);
  EXPECT_EQ(R.List, Expected({"MovieCreationTimeUTC=2021:07:04 23:59:59"}, "2021:07:04 23:59:59",
                             "2021:07:05 08:59:59"));
}

// ---------------------------------------------------------------------------
// Apple's creation date, used as written, before the movie header

TEST_P(VideoTest, AppleCreationDateComesFirstAndIsUsedAsWritten) {
  const std::string Mvhd = "MovieCreationTimeUTC=2021:07:04 09:08:07";
  // With Apple's date, DateTime is its text as written, so Japan needs no value of its own;
  // fractions and the offset are dropped. A zero or unparsable text falls back to the movie
  // header, whose time moves with the zone. "west of UTC" sets no CreationTime, so the header
  // shows zeros. Control characters are dropped from the listed text. A 1000-character text is
  // listed cut to 64 characters and gives no date.
  struct TCase {
    const char* Name;
    TMovie Movie;
    Lines Sources;
    const char *Utc, *Japan;
  } const Cases[] = {
      {"in moov/meta",
       {.CreationTime = July2021, .AppleDate = "2021-07-04T11:08:07+0200"},
       {"AppleCreationDate=2021-07-04T11:08:07+0200", Mvhd},
       "2021:07:04 11:08:07",
       nullptr},
      {"in moov/udta/meta",
       {.CreationTime = July2021, .AppleDate = "2021-07-04T11:08:07+0200", .MetaPlace = TMetaPlace::UserData},
       {"AppleCreationDate=2021-07-04T11:08:07+0200", Mvhd},
       "2021:07:04 11:08:07",
       nullptr},
      {"after other keys",
       {.CreationTime = July2021,
        .AppleDate = "2021-07-04T11:08:07+0200",
        .OtherKeys = {"com.apple.quicktime.make", "com.apple.quicktime.model",
                      "com.apple.quicktime.software"}},
       {"AppleCreationDate=2021-07-04T11:08:07+0200", Mvhd},
       "2021:07:04 11:08:07",
       nullptr},
      {"west of UTC, with fractions",
       {.AppleDate = "2019-12-31T23:59:58.25-0500"},
       {"AppleCreationDate=2019-12-31T23:59:58.25-0500", "MovieCreationTimeUTC=0000:00:00 00:00:00"},
       "2019:12:31 23:59:58",
       nullptr},
      {"zero falls back to the movie header",
       {.CreationTime = July2021, .AppleDate = "0000-00-00T00:00:00+0000"},
       {"AppleCreationDate=0000-00-00T00:00:00+0000", Mvhd},
       "2021:07:04 09:08:07",
       "2021:07:04 18:08:07"},
      {"no date falls back to the movie header",
       {.CreationTime = July2021, .AppleDate = "yesterday"},
       {"AppleCreationDate=yesterday", Mvhd},
       "2021:07:04 09:08:07",
       "2021:07:04 18:08:07"},
      {"control characters dropped",
       {.MvhdVersion = std::nullopt, .AppleDate = "2021-07-04T11:08:07\n\0"s},
       {"AppleCreationDate=2021-07-04T11:08:07"},
       "2021:07:04 11:08:07",
       nullptr},
      {"long text cut",
       {.MvhdVersion = std::nullopt, .AppleDate = std::string(1000, '9')},
       {"AppleCreationDate=" + std::string(64, '9')},
       nullptr,
       nullptr},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TResult R = Read(MovieFile(C.Movie));
    EXPECT_TRUE(R.Ok);
    EXPECT_EQ(R.List, Expected(C.Sources, C.Utc, C.Japan));
  }
}

// ---------------------------------------------------------------------------
// Which files are movies, and where 'moov' lies

TEST_P(VideoTest, AnyOtherBrandThanAnImageOneIsAMovie) {
  // Each of these files gives two lines: the movie header's time and DateTime.
  for (const char* Brand : {"isom", "mp42", "qt  ", "M4V ", "M4A ", "3gp4", "3gp5", "3g2a", "avc1", "XAVC"}) {
    SCOPED_TRACE(Brand);
    const TResult R = Read(MovieFile({.Brand = Brand, .CreationTime = July2021}));
    EXPECT_TRUE(R.Ok);
    EXPECT_EQ(R.List.size(), 2U);
  }
  // A HEIF brand, major or compatible, makes an image file, read for its
  // Exif item; CR3 has its own reader.
  for (const auto& [Major, Compatible] : {std::pair{"heic", "mif1"}, std::pair{"isom", "mif1"},
                                          std::pair{"mp42", "avif"}, std::pair{"crx ", "isom"}}) {
    SCOPED_TRACE(Major + " "s + Compatible);
    EXPECT_FALSE(Read(MovieFile({.Brand = Major, .Compatible = Compatible, .CreationTime = July2021})).Ok);
  }
}

TEST_P(VideoTest, MoovIsFoundWhereverItLies) {
  // Every layout below must give these same two lines.
  const Lines Both =
      Expected({"MovieCreationTimeUTC=2021:07:04 09:08:07"}, "2021:07:04 09:08:07", "2021:07:04 18:08:07");
  const TMovie Movie{.CreationTime = July2021};
  // First puts 'moov' before 'mdat'; NoFtyp also drops 'ftyp', as old QuickTime files do.
  TMovie First = Movie;
  First.MoovFirst = true;
  TMovie NoFtyp = First;
  NoFtyp.Brand.clear();
  // An 'mdat' with a 64-bit size of 20 (16-byte header and four data bytes), which the reader must
  // step over to reach 'moov'.
  const std::string LargeMdat =
      fixture::MovieFtyp(Movie) + MovieBox("mdat", "data", true) + fixture::Moov(Movie);
  // Starts with an empty 8-byte 'wide' box and has no 'ftyp'.
  const std::string Wide = MovieBox("wide", "") + MovieBox("mdat", "data") + fixture::Moov(Movie);
  for (const std::string& File : {MovieFile(Movie), MovieFile(First), MovieFile(NoFtyp), LargeMdat, Wide}) {
    // The first 16 bytes are enough to tell the layouts apart in a failure.
    SCOPED_TRACE(testing::PrintToString(File.substr(0, 16)));
    const TResult R = Read(File);
    EXPECT_TRUE(R.Ok);
    EXPECT_EQ(R.List, Both);
  }
  // A movie without 'moov' has no information.
  EXPECT_FALSE(Read(fixture::MovieFtyp(Movie) + MovieBox("mdat", "data")).Ok);
}

// A phone keeps 'moov' after gigabytes of media data: a sparse file of 5 GiB.
TEST_P(VideoTest, MoovAfterFiveGiBOfMediaData) {
  const TMovie Movie{.CreationTime = July2021, .AppleDate = "2021-07-04T11:08:07+0200"};
  // 5 GiB is 5368709120, above 2^32, so the size needs its high word of 1. The 16 added bytes are
  // the header, leaving exactly 5 GiB of data.
  constexpr uint64_t MdatSize = 5 * GiB + 16; // a 64-bit size: 1, the type, then the size
  // The header is written by hand because MovieBox would need the whole payload in memory.
  const std::string Head = fixture::MovieFtyp(Movie) + BE32(1) + "mdat" +
                           BE32(static_cast<uint32_t>(MdatSize >> 32)) +
                           BE32(static_cast<uint32_t>(MdatSize));
  // 'moov' starts after 'ftyp' and the whole 'mdat' box, header included.
  const int64_t MoovAt = static_cast<int64_t>(fixture::MovieFtyp(Movie).size() + MdatSize);
  const std::string Moov = fixture::Moov(Movie);
  const std::string Name = (Temp.Path() / "big.mov").string();
  // Given the file's full length and only the two byte pieces at their offsets; nothing else is
  // written.
  fixture::WriteSparse(Name, MoovAt + static_cast<int64_t>(Moov.size()), {{0, Head}, {MoovAt, Moov}});
  const TResult R = ReadFile(Name);
  EXPECT_TRUE(R.Ok);
  EXPECT_EQ(R.List, Expected({"AppleCreationDate=2021-07-04T11:08:07+0200",
                              "MovieCreationTimeUTC=2021:07:04 09:08:07"},
                             "2021:07:04 11:08:07"));
}

// ---------------------------------------------------------------------------
// AVI

TEST_P(VideoTest, AviIditIsUsedAsWritten) {
  struct TCase {
    // Shown is the IDIT text as listed, with its line end and NUL dropped. Used is the DateTime
    // taken from it, or null when there is none. A misspelt month, a zero date or an empty text is
    // listed but gives no date. A day padded with a blank, upper case and slashes are all
    // accepted.
    std::string Idit;
    const char* Shown;
    const char* Used;
  } const Cases[] = {
      {"Sun Jul 04 11:08:07 2021\n\0"s, "Sun Jul 04 11:08:07 2021", "2021:07:04 11:08:07"},
      {"SUN JUL  4 11:08:07 2021", "SUN JUL  4 11:08:07 2021", "2021:07:04 11:08:07"},
      {"2021:07:04 11:08:07", "2021:07:04 11:08:07", "2021:07:04 11:08:07"},
      {"2021/07/04 11:08:07", "2021/07/04 11:08:07", "2021:07:04 11:08:07"},
      {"Sun Jux 04 11:08:07 2021", "Sun Jux 04 11:08:07 2021", nullptr},
      {"0000:00:00 00:00:00", "0000:00:00 00:00:00", nullptr},
      {"", "", nullptr},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Shown);
    // The std::string converts to the optional string_view and keeps the NUL that the "s" suffix
    // put into the first case.
    const TResult R = Read(fixture::Avi(C.Idit));
    EXPECT_TRUE(R.Ok);
    EXPECT_EQ(R.List, Expected({"AviDateTimeOriginal="s + C.Shown}, C.Used));
  }
  // Without IDIT the read still succeeds, with no lines.
  const TResult None = Read(fixture::Avi(std::nullopt));
  EXPECT_TRUE(None.Ok);
  EXPECT_TRUE(None.List.empty());
}

// ---------------------------------------------------------------------------
// Hostile movies and AVI files: a fault in a source leaves that source out,
// a fault in 'moov' ends the search there, and a fault before 'moov' or in
// an AVI file's header list leaves no information; nothing raises, and
// nothing takes long.

std::string Replace(std::string S, const std::string& From, const std::string& To) {
  // Requires exactly one match of From. Zero or several throw logic_error while the cases are
  // built, so a changed fixture cannot quietly edit another spot.
  const size_t At = S.find(From);
  if (At == std::string::npos || S.find(From, At + 1) != std::string::npos)
    throw std::logic_error("the fixture holds no single " + testing::PrintToString(From));
  return S.replace(At, From.size(), To);
}

// N copies of Unit, joined end to end.
std::string Flood(const std::string& Unit, size_t N) {
  std::string S;
  for (size_t I = 0; I < N; ++I)
    S += Unit;
  return S;
}

struct THostileCase {
  const char* Name;
  std::string Bytes;
  bool Ok;
  Lines List;
};
// Lets gtest name a case by Name instead of printing its bytes.
void PrintTo(const THostileCase& C, std::ostream* Os) { *Os << C.Name; }

std::vector<THostileCase> HostileCases() {
  // Apple's date after one other key, and a movie header whose time is
  // unset, so that every outcome is the same in every time zone.
  const TMovie Base{.AppleDate = "2021-07-04T11:08:07+0200", .OtherKeys = {"com.apple.quicktime.make"}};
  // All three come from the same base, so the pieces below match inside Movie, where 'mdat' comes
  // before 'moov'.
  const std::string Movie = MovieFile(Base), Moov = fixture::Moov(Base), Ftyp = fixture::MovieFtyp(Base);
  const std::string Apple = "AppleCreationDate=2021-07-04T11:08:07+0200",
                    Unset = "MovieCreationTimeUTC=0000:00:00 00:00:00", Used = "DateTime=2021:07:04 11:08:07";
  const std::string Key = "com.apple.quicktime.creationdate";
  // Built as the fixture builds it: 40 bytes for the 32-character key.
  const std::string KeyEntry = BE32(static_cast<uint32_t>(8 + Key.size())) + "mdta" + Key;
  // Apple's item from its index on: index 2, after the make key, then a 40-byte data box (8 + 8 +
  // 24), "data" and type 1.
  const std::string Item2 = BE32(2) + BE32(40) + "data" + BE32(1);
  // The movie header follows the 8-byte 'moov' header.
  const std::string Mvhd = Moov.substr(8, 108); // version 0: 8 + 4 + 16 + 80 bytes
  const std::string MoovHead = BE32(static_cast<uint32_t>(Moov.size())) + "moov";
  // Puts Boxes between the movie header and the track and 'meta', and sizes 'moov' anew. A fault
  // in Boxes thus leaves only the unset time, and Apple's date is never reached.
  const auto WithMoovBoxes = [&](const std::string& Boxes) {
    return Ftyp + MovieBox("moov", Mvhd + Boxes + Moov.substr(8 + Mvhd.size()));
  };
  const std::string Avi = fixture::Avi("2021:07:04 11:08:07"s);
  const std::string Idit = "AviDateTimeOriginal=2021:07:04 11:08:07";
  // Numbers matched below: the default 'mdat' has size 18 (8 + 10). The keys payload starts with
  // zero flags, count 2 and the make key's 32-byte entry. MovieHeaderCut keeps 108 bytes: a
  // 10-byte header and a 98-byte 'free'. Avi.substr(16, 4) is the 'hdrl' size field, and the
  // IDIT's size is 19. AviMillionsOfChunks counts 20001 eight-byte chunks plus "AVI " in its RIFF
  // size.
  return {
      {"Whole", Movie, true, {Apple, Unset, Used}},
      {"FtypOnly", Ftyp, false, {}},
      {"MoovPastTheEnd", Replace(Movie, MoovHead, BE32(0x10000) + "moov"), false, {}},
      {"MdatPastTheEnd", Replace(Movie, BE32(18) + "mdat", BE32(0x7FFFFFFF) + "mdat"), false, {}},
      {"MdatSmallerThanItsHeader", Replace(Movie, BE32(18) + "mdat", BE32(4) + "mdat"), false, {}},
      {"MdatLargestSize", Ftyp + BE32(1) + "mdat" + BE32(0xFFFFFFFF) + BE32(0xFFFFFFFF) + Moov, false, {}},
      {"MoovEmpty", Ftyp + MovieBox("moov", ""), true, {}},
      // A movie header of two bytes, then a box that keeps the size of 'moov'.
      {"MovieHeaderCut",
       Replace(Movie, Mvhd, MovieBox("mvhd", "\0\0"s) + MovieBox("free", std::string(90, '\0'))),
       true,
       {Apple, Used}},
      {"BoxInMoovSmallerThanItsHeader", WithMoovBoxes(BE32(3) + "free"), true, {Unset}},
      {"BoxInMoovPastMoov", WithMoovBoxes(BE32(0x100000) + "free"), true, {Unset}},
      {"MillionsOfBoxesInMoov", WithMoovBoxes(Flood(MovieBox("free", ""), 20000)), true, {Unset}},
      {"KeyEntrySmallerThanItsHeader", Replace(Movie, KeyEntry, BE32(4) + KeyEntry.substr(4)), true, {Unset}},
      {"KeyEntryPastTheBox", Replace(Movie, KeyEntry, BE32(0x7FFFFFFF) + KeyEntry.substr(4)), true, {Unset}},
      {"KeyCountPastTheBox",
       Replace(Movie, BE32(0) + BE32(2) + BE32(32), BE32(0) + BE32(0xFFFFFFFF) + BE32(32)),
       true,
       {Apple, Unset, Used}},
      {"KeyInAnotherNamespace",
       Replace(Movie, KeyEntry, KeyEntry.substr(0, 4) + "udta" + Key),
       true,
       {Unset}},
      {"NoItemForTheKey", Replace(Movie, Item2, BE32(7) + Item2.substr(4)), true, {Unset}},
      {"ValueNotUtf8", Replace(Movie, Item2, Item2.substr(0, 12) + BE32(2)), true, {Unset}},
      {"DataBoxPastItsItem",
       Replace(Movie, Item2, Item2.substr(0, 4) + BE32(0x1000) + "data" + BE32(1)),
       true,
       {Unset}},
      {"MillionsOfKeys",
       Ftyp + MovieBox("moov", MovieBox("meta", MovieBox("hdlr", std::string(25, '\0')) +
                                                    MovieBox("keys", BE32(0) + BE32(100000) +
                                                                         Flood(BE32(8) + "mdta", 100000)) +
                                                    MovieBox("ilst", ""))),
       true,
       {}},
      // AVI.
      {"AviWhole", Avi, true, {Idit, Used}},
      {"AviRiffSizePastTheEnd",
       Avi.substr(0, 4) + fixture::LE32(0x7FFFFFFF) + Avi.substr(8),
       true,
       {Idit, Used}},
      {"AviNoHeaderList", Replace(Avi, "hdrl", "hdrm"), false, {}},
      {"AviHeaderListPastTheFile",
       Replace(Avi, "LIST" + Avi.substr(16, 4) + "hdrl", "LIST" + fixture::LE32(0x10000) + "hdrl"),
       false,
       {}},
      {"AviIditPastItsList",
       Replace(Avi, "IDIT" + fixture::LE32(19), "IDIT" + fixture::LE32(0x1000)),
       false,
       {}},
      {"AviMillionsOfChunks",
       "RIFF"s + fixture::LE32(8 * 20001 + 4) + "AVI " + Flood("JUNK"s + fixture::LE32(0), 20001),
       false,
       {}},
  };
}

class HostileVideoTest : public testing::TestWithParam<THostileCase> {};

TEST_P(HostileVideoTest, EndsAsExpectedWithoutRaisingAndQuickly) {
  // Hostile cases run under UTC alone, since their outcomes are the same in every zone.
  const fixture::TTimeZone Zone("UTC0");
  const auto Start = std::chrono::steady_clock::now();
  const TResult R = Read(GetParam().Bytes);
  // Ten seconds bounds the read, so a loop driven by a forged count or size shows as a failure.
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(10));
  EXPECT_EQ(R.Ok, GetParam().Ok);
  EXPECT_EQ(R.List, GetParam().List);
}

// The case names become the test names, so they must stay valid gtest identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, HostileVideoTest, testing::ValuesIn(HostileCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Every video form cut at every length: never an error, and a date only
// from a source read whole.
TEST(VideoTruncationTest, EveryTruncationEndsCleanly) {
  const fixture::TTimeZone Zone("UTC0");
  for (const auto& [Name, Whole] : fixture::VideoSeeds()) {
    SCOPED_TRACE(Name);
    const TResult Full = Read(Whole);
    // Lengths run from 2 up to one byte short of the whole file. Read checks each time that
    // nothing raises and that both reads agree.
    for (size_t Length = 2; Length < Whole.size(); ++Length) {
      const TResult R = Read(Whole.substr(0, Length));
      // Every line from a cut file must also appear in the whole file's list. A date taken from a
      // source read only in part would differ and fail here.
      for (const std::string& Line : R.List)
        EXPECT_NE(std::find(Full.List.begin(), Full.List.end(), Line), Full.List.end())
            << Length << ": " << Line;
    }
  }
}

// ---------------------------------------------------------------------------
// Real files, made with ffmpeg (tests/videos/README.md)

TEST_P(VideoTest, FilesMadeByFfmpeg) {
  // The m4v's 23:30 UTC on 28 February is 08:30 on 1 March in Japan. apple_key_moov_first lists
  // the movie header's UTC time but uses Apple's -0500 text as written.
  struct TCase {
    const char* File;
    Lines Sources;
    const char *Utc, *Japan;
  } const Cases[] = {
      {"creation_time.mp4",
       {"MovieCreationTimeUTC=2021:07:04 09:08:07"},
       "2021:07:04 09:08:07",
       "2021:07:04 18:08:07"},
      {"creation_time.m4v",
       {"MovieCreationTimeUTC=2022:02:28 23:30:00"},
       "2022:02:28 23:30:00",
       "2022:03:01 08:30:00"},
      {"creation_time.3gp",
       {"MovieCreationTimeUTC=2023:03:26 00:59:59"},
       "2023:03:26 00:59:59",
       "2023:03:26 09:59:59"},
      {"creation_time.3g2",
       {"MovieCreationTimeUTC=2023:10:29 01:00:00"},
       "2023:10:29 01:00:00",
       "2023:10:29 10:00:00"},
      {"apple_key.mov",
       {"AppleCreationDate=2021-07-04T11:08:07+0200", "MovieCreationTimeUTC=2021:07:04 09:08:07"},
       "2021:07:04 11:08:07",
       nullptr},
      {"apple_key_moov_first.mp4",
       {"AppleCreationDate=2019-12-31T23:59:58-0500", "MovieCreationTimeUTC=2020:01:01 04:59:58"},
       "2019:12:31 23:59:58",
       nullptr},
      {"idit.avi", {"AviDateTimeOriginal=Sun Jul 04 11:08:07 2021"}, "2021:07:04 11:08:07", nullptr},
      {"no_date.mp4", {"MovieCreationTimeUTC=0000:00:00 00:00:00"}, nullptr, nullptr},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.File);
    const TResult R = ReadFile((std::filesystem::path(SNAPSTAMP_VIDEOS_DIR) / C.File).string());
    EXPECT_TRUE(R.Ok);
    EXPECT_EQ(R.List, Expected(C.Sources, C.Utc, C.Japan));
  }
}

// The fuzzer's video seeds each reach the path they were made for.
TEST_P(VideoTest, SeedsReadAsIntended) {
  const std::string Mvhd = "MovieCreationTimeUTC=2021:07:04 09:08:07";
  const Lines FromMvhd = Expected({Mvhd}, "2021:07:04 09:08:07", "2021:07:04 18:08:07");
  const Lines Apple = Expected({"AppleCreationDate=2021-07-04T11:08:07+0200", Mvhd}, "2021:07:04 11:08:07");
  const Lines Idit = Expected({"AviDateTimeOriginal=Sun Jul 04 11:08:07 2021"}, "2021:07:04 11:08:07");
  // The version 1 seed lies 2^32 seconds after July2021, hence 2157:08:10 15:36:23 UTC and
  // 00:36:23 the next day in Japan. The zero seed gives no DateTime in either zone.
  const std::map<std::string, Lines> Expect = {
      {"video_mvhd_v0.mp4", FromMvhd},
      {"video_mvhd_v1.mp4",
       Expected({"MovieCreationTimeUTC=2157:08:10 15:36:23"}, "2157:08:10 15:36:23", "2157:08:11 00:36:23")},
      {"video_mvhd_zero.mp4", {"MovieCreationTimeUTC=0000:00:00 00:00:00"}},
      {"video_moov_first.m4v", FromMvhd},
      {"video_3gp.3gp", FromMvhd},
      {"video_3g2.3g2", FromMvhd},
      {"video_apple_key.mov", Apple},
      {"video_apple_key_udta.mov", Apple},
      {"video_quicktime_without_ftyp.mov", FromMvhd},
      {"video_idit_asctime.avi", Idit},
      {"video_idit_numeric.avi",
       Expected({"AviDateTimeOriginal=2021:07:04 11:08:07"}, "2021:07:04 11:08:07")},
  };
  const auto Seeds = fixture::VideoSeeds();
  // Equal sizes, together with at() throwing on an unknown name, tie each seed to exactly one
  // expectation.
  ASSERT_EQ(Seeds.size(), Expect.size());
  for (const auto& [Name, Bytes] : Seeds) {
    SCOPED_TRACE(Name);
    const TResult R = Read(Bytes);
    EXPECT_TRUE(R.Ok);
    EXPECT_EQ(R.List, Expect.at(Name));
  }
}

// In POSIX TZ strings the sign is inverted, so "JST-9" is nine hours ahead of UTC.
INSTANTIATE_TEST_SUITE_P(Zones, VideoTest, testing::Values("UTC0", "JST-9"), [](const auto& Info) {
  return std::string(Info.param) == "UTC0" ? std::string("UTC") : std::string("Japan");
});

} // namespace
} // namespace exif
