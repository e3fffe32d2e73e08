// SPDX-License-Identifier: MIT
// The program on every photo format: each is listed, renamed and copied as a
// JPEG is, whatever its name, with the same lines and messages.
#include "AppTestTree.h"
#include "ExifFixture.h"
#include "Platform.h"
#include "VideoFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using apptest::TTree;
using fixture::TOrder;
using fixture::TTiff;
using platform::Lines;

constexpr uint16_t TagMake = 0x010F, TagDateTime = 0x0132;

std::string Tiff(TOrder Order) {
  return TTiff(Order).Ascii(0, TagMake, "Snapstamp").Ascii(0, TagDateTime, "2001:10:05 12:34:56").Bytes();
}

struct TFile {
  const char* Name;
  std::string Bytes;
};

// One photo of every format, each with Make and DateTime.
std::vector<TFile> Photos() {
  std::string Orf = Tiff(TOrder::II), Rw2 = Tiff(TOrder::II);
  Orf.replace(0, 4, "IIRO");
  Rw2.replace(0, 4, std::string("IIU\0", 4));
  return {
      {"a.jpg", fixture::Jpeg(Tiff(TOrder::MM))},
      {"b.tif", Tiff(TOrder::MM)},
      {"c.NEF", Tiff(TOrder::II)},
      {"d.orf", Orf},
      {"e.rw2", Rw2},
      {"f.HEIC", fixture::Heif(Tiff(TOrder::MM))},
      {"g.avif", fixture::Heif(Tiff(TOrder::II), {.Brand = "avif"})},
      {"h.cr3", fixture::Cr3(Tiff(TOrder::II), TTiff(TOrder::II).Bytes())},
      {"i.jxl", fixture::JpegXl(Tiff(TOrder::MM))},
      {"j.raf", fixture::Raf(fixture::Jpeg(Tiff(TOrder::MM)))},
      {"k.png", fixture::Png(Tiff(TOrder::II))},
      {"l.webp", fixture::WebP(Tiff(TOrder::II))},
      {"m.jpg", fixture::Png(Tiff(TOrder::MM))}, // the name does not decide
  };
}

std::string Stem(const std::string& Name) { return Name.substr(0, Name.find('.')); }
std::string Ext(const std::string& Name) { return Name.substr(Name.find('.')); }

TEST(Formats, EveryFormatIsListedAsAJpegIs) {
  for (const TFile& P : Photos()) {
    TTree T;
    T.Put(P.Name, P.Bytes);
    const auto R = T.Run({"/i", P.Name});
    EXPECT_EQ(R.Out, Lines("Information for: " + std::string(P.Name) +
                           "\n"
                           "                         Make: Snapstamp\n"
                           "                     DateTime: 2001:10:05 12:34:56\n"
                           "\n"));
    EXPECT_EQ(R.ExitStatus, 0);
  }
}

TEST(Formats, EveryFormatIsRenamedAndCopiedByItsDate) {
  for (const bool Copy : {false, true}) {
    for (const TFile& P : Photos()) {
      SCOPED_TRACE(P.Name);
      TTree T;
      T.Put(P.Name, P.Bytes);
      std::vector<std::string> Args = {P.Name};
      if (Copy)
        Args.insert(Args.begin(), "/c");
      const auto R = T.Run(Args);
      EXPECT_EQ(R.Out, "");
      EXPECT_EQ(R.ExitStatus, 0);
      const std::string NewName = Stem(P.Name) + " 2001-10-05 12-34-56" + Ext(P.Name);
      std::vector<std::string> After = {NewName};
      if (Copy)
        After.push_back(P.Name);
      std::sort(After.begin(), After.end());
      EXPECT_EQ(T.Entries(), After);
      EXPECT_EQ(T.Read(NewName), P.Bytes);
    }
  }
}

TEST(Formats, MaskRunOverAFolderOfEveryFormat) {
  TTree T;
  std::vector<std::string> Expected;
  for (const TFile& P : Photos()) {
    T.Put(P.Name, P.Bytes);
    Expected.push_back("2001-10-05 12-34-56 " + Stem(P.Name) + Ext(P.Name));
  }
  T.Put("broken.heic", fixture::Heif(Tiff(TOrder::MM)).substr(0, 100));
  const auto R = T.Run({"/s", "*.*"});
  EXPECT_EQ(R.ExitStatus, 0);
  EXPECT_NE(R.Out.find(Lines("File: broken.heic doesn't contain any image information.\n")),
            std::string::npos)
      << R.Out;
  EXPECT_NE(R.Out.find(Lines("      13 file(s) renamed.\n")), std::string::npos) << R.Out;
  Expected.push_back("broken.heic");
  std::sort(Expected.begin(), Expected.end());
  EXPECT_EQ(T.Entries(), Expected);
}

} // namespace

namespace {

std::string TiffWithDate(TOrder Order, const std::string& Date) {
  return TTiff(Order).Ascii(0, TagMake, "Snapstamp").Ascii(0, TagDateTime, Date).Bytes();
}

// A camera's folder: a phone's HEIC, raw files shot with a JPEG beside them,
// a CR3 and a PNG, with their sidecars in both forms and any case. Each photo
// takes its own date, and its sidecars follow it; a NAME.xmp shared by a raw
// file and its JPEG goes with the first of them.
TEST(Formats, MixedFolderWithSidecarsIsRenamedConsistently) {
  const std::string D1 = " 2001-10-05 12-34-56", D2 = " 2002-01-02 03-04-05", D3 = " 2003-03-03 10-00-00",
                    D4 = " 2004-04-04 04-04-04";
  const std::string Heic = fixture::Heif(TiffWithDate(TOrder::MM, "2001:10:05 12:34:56"));
  const std::string Cr2 = TiffWithDate(TOrder::II, "2002:01:02 03:04:05");
  const std::string Jpg = fixture::Jpeg(TiffWithDate(TOrder::MM, "2002:01:02 03:04:05"));
  const std::string Nef = TiffWithDate(TOrder::MM, "2003:03:03 10:00:00");
  const std::string Cr3 =
      fixture::Cr3(TiffWithDate(TOrder::II, "2004:04:04 04:04:04"), TTiff(TOrder::II).Bytes());
  const std::string Png = fixture::Png(TiffWithDate(TOrder::II, "2004:04:04 04:04:04"));
  const std::vector<std::pair<std::string, std::string>> Before = {
      {"IMG_1.HEIC", Heic}, {"IMG_1.HEIC.xmp", "x1"}, {"IMG_2.CR2", Cr2},      {"IMG_2.xmp", "x2"},
      {"IMG_2.JPG", Jpg},   {"IMG_2.JPG.xmp", "x3"},  {"DSC_3.nef", Nef},      {"DSC_3.NEF.XMP", "x4"},
      {"DSC_3.Xmp", "x5"},  {"IMG_4.CR3", Cr3},       {"IMG_4.cr3.xmp", "x6"}, {"scan.png", Png},
      {"orphan.xmp", "x7"},
  };
  const std::vector<std::pair<std::string, std::string>> After = {
      {"IMG_1" + D1 + ".HEIC", Heic}, {"IMG_1" + D1 + ".HEIC.xmp", "x1"}, {"IMG_2" + D2 + ".CR2", Cr2},
      {"IMG_2" + D2 + ".xmp", "x2"},  {"IMG_2" + D2 + ".JPG", Jpg},       {"IMG_2" + D2 + ".JPG.xmp", "x3"},
      {"DSC_3" + D3 + ".nef", Nef},   {"DSC_3" + D3 + ".NEF.XMP", "x4"},  {"DSC_3" + D3 + ".Xmp", "x5"},
      {"IMG_4" + D4 + ".CR3", Cr3},   {"IMG_4" + D4 + ".cr3.xmp", "x6"},  {"scan" + D4 + ".png", Png},
      {"orphan.xmp", "x7"},
  };
  TTree T;
  for (const auto& [Name, Bytes] : Before)
    T.Put(Name, Bytes);
  const auto R = T.Run({"*"});
  EXPECT_EQ(R.Out, Lines("DSC_3" + D3 + ".nef\nIMG_1" + D1 + ".HEIC\nIMG_2" + D2 + ".CR2\nIMG_2" + D2 +
                         ".JPG\nIMG_4" + D4 +
                         ".CR3\n"
                         "File: orphan.xmp doesn't contain any image information.\n"
                         "scan" +
                         D4 +
                         ".png\n"
                         "       6 file(s) renamed.\n"));
  EXPECT_EQ(R.ExitStatus, 0);
  std::vector<std::string> Names;
  for (const auto& [Name, Bytes] : After) {
    Names.push_back(Name);
    EXPECT_EQ(T.Read(Name), Bytes) << Name;
  }
  std::sort(Names.begin(), Names.end());
  EXPECT_EQ(T.Entries(), Names);
}

} // namespace

namespace {

// A phone's folder: a Live Photo (HEIC and MOV of the same moment), a video
// known only by its movie header's UTC time, and a camera's AVI. One run
// names each after its time, the MP4 in the zone of TZ; with "-o" the
// videos, which have no capture time of their own, fall back to DateTime.
TEST(Formats, VideosAreNamedAfterTheirRecordingTime) {
  const fixture::TTimeZone Zone("JST-9");                                // the program inherits it
  constexpr uint64_t July2021 = 1625389687 + fixture::Seconds1904To1970; // 2021-07-04 09:08:07 UTC
  const std::string Heic = fixture::Heif(TiffWithDate(TOrder::MM, "2021:07:04 11:08:07"));
  const std::string Mov = fixture::MovieFile({.Brand = "qt  ",
                                              .Compatible = "qt  ",
                                              .CreationTime = July2021,
                                              .AppleDate = "2021-07-04T11:08:07+0200"});
  const std::string Mp4 = fixture::MovieFile({.CreationTime = July2021});
  const std::string Avi = fixture::Avi("Sun Jul 04 11:08:07 2021\n");
  for (const char* Option : {"", "-o"}) {
    SCOPED_TRACE(Option);
    TTree T;
    T.Put("IMG_0001.HEIC", Heic);
    T.Put("IMG_0001.MOV", Mov);
    T.Put("VID_0002.mp4", Mp4);
    T.Put("MVI_0003.AVI", Avi);
    std::vector<std::string> Args = {"*"};
    if (*Option != '\0')
      Args.insert(Args.begin(), Option);
    const auto R = T.Run(Args);
    EXPECT_EQ(R.ExitStatus, 0);
    EXPECT_NE(R.Out.find(Lines("       4 file(s) renamed.\n")), std::string::npos) << R.Out;
    EXPECT_EQ(T.Entries(), (std::vector<std::string>{
                               "IMG_0001 2021-07-04 11-08-07.HEIC", "IMG_0001 2021-07-04 11-08-07.MOV",
                               "MVI_0003 2021-07-04 11-08-07.AVI", "VID_0002 2021-07-04 18-08-07.mp4"}));
  }
  TTree T;
  T.Put("IMG_0001.MOV", Mov);
  EXPECT_EQ(T.Run({"/i", "IMG_0001.MOV"}).Out,
            Lines("Information for: IMG_0001.MOV\n"
                  "            AppleCreationDate: 2021-07-04T11:08:07+0200\n"
                  "         MovieCreationTimeUTC: 2021:07:04 09:08:07\n"
                  "                     DateTime: 2021:07:04 11:08:07\n"
                  "\n"));
}

} // namespace
