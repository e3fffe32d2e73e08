// SPDX-License-Identifier: MIT
// Sidecar files (NAME.xmp, NAME.EXT.xmp) follow their photo to its new name:
// single files, list and mask runs through the real executable, and a name
// taken at the last moment through a test build of it.
#include "AppTestTree.h"
#include "ExifFixture.h"
#include "Platform.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using apptest::TTree;
using platform::Shown;
namespace fs = std::filesystem;

const std::string Photo = fixture::JpegWithDateTime("2001:10:05 12:34:56");
const std::string NoDate = fixture::JpegWithAsciiTags({{0x010F, "Canon"}});
const std::string D = " 2001-10-05 12-34-56";
const std::string Dir = "<directory>";
const std::string NotFoundLine = "The system cannot find the file specified.\n";

std::string NoImage(const std::string& Name) {
  return "File: " + Name + " doesn't contain any image information.\n";
}

// Entry name (generic, relative) to its content; Dir for a directory.
using TFiles = std::map<std::string, std::string>;

void Build(const TTree& T, const TFiles& Files) {
  for (const auto& [Name, Content] : Files) {
    if (Content == Dir)
      T.Mkdir(Name);
    else
      T.Put(Name, Content);
  }
}

// Every file below the root with its content; directories as Dir.
TFiles Contents(const TTree& T) {
  TFiles R;
  for (const std::string& E : T.Entries()) {
    if (E.back() == '/')
      R[E.substr(0, E.size() - 1)] = Dir;
    else
      R[E] = T.Read(E);
  }
  return R;
}

struct TCase {
  const char* Label;
  TFiles Before;
  std::vector<std::string> Args;
  std::string Out; // written with "/" and "\n"
  TFiles After;
  int Status = 0;
};

void CheckRun(const TCase& C, const std::string& Exe = SNAPSTAMP_EXE) {
  TTree T;
  Build(T, C.Before);
  const auto R = runner::RunProgram(Exe, C.Args, T.Path());
  EXPECT_EQ(R.Err, "") << C.Label;
  EXPECT_EQ(R.Out, Shown(C.Out)) << C.Label;
  EXPECT_EQ(R.ExitStatus, C.Status) << C.Label;
  EXPECT_EQ(Contents(T), C.After) << C.Label;
}

// ---------------------------------------------------------------------------
// One photo

TEST(Sidecars, FollowTheirPhoto) {
  std::vector<TCase> Cases = {
      {"both_forms",
       {{"IMG_1.JPG", Photo}, {"IMG_1.xmp", "x1"}, {"IMG_1.JPG.xmp", "x2"}, {"other.xmp", "x3"}},
       {"IMG_1.JPG"},
       "",
       {{"IMG_1" + D + ".JPG", Photo},
        {"IMG_1" + D + ".xmp", "x1"},
        {"IMG_1" + D + ".JPG.xmp", "x2"},
        {"other.xmp", "x3"}}},
      // Each keeps its own spelling of what follows the name part.
      {"endings_in_any_case",
       {{"IMG_1.JPG", Photo}, {"IMG_1.XMP", "x1"}, {"IMG_1.jpg.Xmp", "x2"}},
       {"IMG_1.JPG"},
       "",
       {{"IMG_1" + D + ".JPG", Photo}, {"IMG_1" + D + ".XMP", "x1"}, {"IMG_1" + D + ".jpg.Xmp", "x2"}}},
      {"other_files_are_no_sidecars",
       {{"IMG_1.JPG", Photo},
        {"IMG_10.xmp", "x1"},
        {"IMG_1.CR2.xmp", "x2"},
        {"IMG_1.JPG.xmp.xmp", "x3"},
        {"IMG_1.xmp.bak", "x4"},
        {"IMG_1 .xmp", "x5"},
        {"IMG_1.JPG.xmp", Dir},
        {"sub/IMG_1.xmp", "x6"}},
       {"IMG_1.JPG"},
       "",
       {{"IMG_1" + D + ".JPG", Photo},
        {"IMG_10.xmp", "x1"},
        {"IMG_1.CR2.xmp", "x2"},
        {"IMG_1.JPG.xmp.xmp", "x3"},
        {"IMG_1.xmp.bak", "x4"},
        {"IMG_1 .xmp", "x5"},
        {"IMG_1.JPG.xmp", Dir},
        {"sub", Dir},
        {"sub/IMG_1.xmp", "x6"}}},
      // Counter 1 is taken for IMG_1.xmp, 2 for IMG_1.JPG.xmp: 3 is free for all.
      {"counter_free_for_all",
       {{"IMG_1.JPG", Photo},
        {"IMG_1.xmp", "x1"},
        {"IMG_1.JPG.xmp", "x2"},
        {"IMG_1" + D + ".xmp", "occupant 1"},
        {"IMG_1" + D + " (2) .JPG.xmp", "occupant 2"}},
       {"IMG_1.JPG"},
       "",
       {{"IMG_1" + D + " (3) .JPG", Photo},
        {"IMG_1" + D + " (3) .xmp", "x1"},
        {"IMG_1" + D + " (3) .JPG.xmp", "x2"},
        {"IMG_1" + D + ".xmp", "occupant 1"},
        {"IMG_1" + D + " (2) .JPG.xmp", "occupant 2"}}},
      {"suffix_and_tag",
       {{"IMG_1.JPG", Photo}, {"IMG_1.xmp", "x1"}, {D.substr(1) + " Rome.xmp", "occupant"}},
       {"/s", "/t:Rome", "IMG_1.JPG"},
       "",
       {{D.substr(1) + " (2)  Rome.JPG", Photo},
        {D.substr(1) + " (2)  Rome.xmp", "x1"},
        {D.substr(1) + " Rome.xmp", "occupant"}}},
      {"copy",
       {{"IMG_1.JPG", Photo}, {"IMG_1.xmp", "x1"}, {"IMG_1.JPG.xmp", "x2"}},
       {"/c", "IMG_1.JPG"},
       "",
       {{"IMG_1.JPG", Photo},
        {"IMG_1.xmp", "x1"},
        {"IMG_1.JPG.xmp", "x2"},
        {"IMG_1" + D + ".JPG", Photo},
        {"IMG_1" + D + ".xmp", "x1"},
        {"IMG_1" + D + ".JPG.xmp", "x2"}}},
      // The sidecars' names play no part in the photo's.
      {"turned_off",
       {{"IMG_1.JPG", Photo}, {"IMG_1.xmp", "x1"}, {"IMG_1" + D + ".xmp", "occupant"}},
       {"--no-sidecars", "IMG_1.JPG"},
       "",
       {{"IMG_1" + D + ".JPG", Photo}, {"IMG_1.xmp", "x1"}, {"IMG_1" + D + ".xmp", "occupant"}}},
      {"turned_off_after_the_file_name",
       {{"IMG_1.JPG", Photo}, {"IMG_1.xmp", "x1"}},
       {"IMG_1.JPG", "--no-sidecars"},
       "",
       {{"IMG_1" + D + ".JPG", Photo}, {"IMG_1.xmp", "x1"}}},
      {"listing_changes_nothing",
       {{"IMG_1.JPG", Photo}, {"IMG_1.xmp", "x1"}},
       {"/i", "IMG_1.JPG"},
       "Information for: IMG_1.JPG\n                         Make: Snapstamp\n                     DateTime: "
       "2001:10:05 12:34:56\n\n",
       {{"IMG_1.JPG", Photo}, {"IMG_1.xmp", "x1"}}},
      {"photo_without_date_keeps_them",
       {{"IMG_1.JPG", NoDate}, {"IMG_1.xmp", "x1"}},
       {"IMG_1.JPG"},
       "File: IMG_1.JPG doesn't have any date information\n",
       {{"IMG_1.JPG", NoDate}, {"IMG_1.xmp", "x1"}}},
      {"photo_without_extension",
       {{"scan", Photo}, {"scan.xmp", "x1"}},
       {"scan"},
       "",
       {{"scan" + D, Photo}, {"scan" + D + ".xmp", "x1"}}},
      {"photo_in_a_subdirectory",
       {{"sub/IMG_1.JPG", Photo}, {"sub/IMG_1.xmp", "x1"}, {"IMG_1.xmp", "x2"}},
       {platform::Path("sub/IMG_1.JPG")},
       "",
       {{"sub", Dir},
        {"sub/IMG_1" + D + ".JPG", Photo},
        {"sub/IMG_1" + D + ".xmp", "x1"},
        {"IMG_1.xmp", "x2"}}},
      // A photo is never its own sidecar.
      {"photo_named_like_a_sidecar",
       {{"a.xmp", Photo}, {"a.xmp.xmp", "x1"}},
       {"a.xmp"},
       "",
       {{"a" + D + ".xmp", Photo}, {"a" + D + ".xmp.xmp", "x1"}}},
  };
  // Where names in other case are other files, the name part must be the
  // photo's own; elsewhere they are the same file.
  if (platform::CaseSensitiveNames)
    Cases.push_back({"name_part_as_the_photo_has_it",
                     {{"IMG_1.JPG", Photo}, {"img_1.xmp", "x1"}, {"Img_1.JPG.xmp", "x2"}},
                     {"IMG_1.JPG"},
                     "",
                     {{"IMG_1" + D + ".JPG", Photo}, {"img_1.xmp", "x1"}, {"Img_1.JPG.xmp", "x2"}}});
  else
    Cases.push_back(
        {"name_part_in_other_case",
         {{"IMG_1.JPG", Photo}, {"img_1.xmp", "x1"}, {"Img_1.jpg.XMP", "x2"}},
         {"IMG_1.JPG"},
         "",
         {{"IMG_1" + D + ".JPG", Photo}, {"IMG_1" + D + ".xmp", "x1"}, {"IMG_1" + D + ".jpg.XMP", "x2"}}});
  for (const TCase& C : Cases)
    CheckRun(C);
}

// "C:IMG_1.JPG" names a file in the current directory of drive C, not in
// its root: the sidecars are looked for there too.
TEST(Sidecars, FollowAPhotoNamedRelativeToItsDrive) {
  if (!platform::Windows)
    GTEST_SKIP() << "no drive prefixes on this platform";
  TTree T;
  Build(T, {{"IMG_1.JPG", Photo}, {"IMG_1.xmp", "x1"}});
  const std::string Drive = T.Path().string().substr(0, 2);
  ASSERT_EQ(Drive[1], ':') << T.Path();
  const auto R = T.Run({Drive + "IMG_1.JPG"});
  EXPECT_EQ(R.Out, "");
  EXPECT_EQ(Contents(T), (TFiles{{"IMG_1" + D + ".JPG", Photo}, {"IMG_1" + D + ".xmp", "x1"}}));
}

// ---------------------------------------------------------------------------
// Mask and list runs

// Sorted: IMG_1.JPG, IMG_1.JPG.xmp, IMG_1.xmp, IMG_2.JPG, nodate.jpg,
// nodate.xmp, orphan.xmp.
const TFiles Folder = {{"IMG_1.JPG", Photo}, {"IMG_1.xmp", "x1"},  {"IMG_1.JPG.xmp", "x2"},
                       {"IMG_2.JPG", Photo}, {"orphan.xmp", "x3"}, {"nodate.jpg", NoDate},
                       {"nodate.xmp", "x4"}};

TFiles With(TFiles Files, const TFiles& New, const std::vector<std::string>& Gone = {}) {
  for (const std::string& G : Gone)
    Files.erase(G);
  Files.insert(New.begin(), New.end());
  return Files;
}

const TFiles Stamped = {{"IMG_1" + D + ".JPG", Photo},
                        {"IMG_1" + D + ".xmp", "x1"},
                        {"IMG_1" + D + ".JPG.xmp", "x2"},
                        {"IMG_2" + D + ".JPG", Photo}};
const std::vector<std::string> Moved = {"IMG_1.JPG", "IMG_1.xmp", "IMG_1.JPG.xmp", "IMG_2.JPG"};
const std::string NoDateLine = "File: nodate.jpg doesn't have any date information\n";

// A sidecar that followed its photo is not met again, neither at its new
// name nor at its old one; one that no photo took along is reported as
// before.
TEST(Sidecars, InMaskRuns) {
  const TCase Cases[] = {
      {"rename",
       Folder,
       {"*"},
       "IMG_1" + D + ".JPG\nIMG_2" + D + ".JPG\n" + NoDateLine + NoImage("nodate.xmp") +
           NoImage("orphan.xmp") + "       2 file(s) renamed.\n",
       With(Folder, Stamped, Moved)},
      {"copy",
       Folder,
       {"/c", "*"},
       "IMG_1" + D + ".JPG\nIMG_2" + D + ".JPG\n" + NoDateLine + NoImage("nodate.xmp") +
           NoImage("orphan.xmp") + "       2 file(s) copied.\n",
       With(Folder, Stamped)},
      {"turned_off",
       Folder,
       {"--no-sidecars", "*"},
       "IMG_1" + D + ".JPG\n" + NoImage("IMG_1.JPG.xmp") + NoImage("IMG_1.xmp") + "IMG_2" + D + ".JPG\n" +
           NoDateLine + NoImage("nodate.xmp") + NoImage("orphan.xmp") + "       2 file(s) renamed.\n",
       With(Folder, {{"IMG_1" + D + ".JPG", Photo}, {"IMG_2" + D + ".JPG", Photo}},
            {"IMG_1.JPG", "IMG_2.JPG"})},
      // Sidecars follow whether the mask matches them or not.
      {"mask_of_photos_only",
       Folder,
       {"*.jpg"},
       "IMG_1" + D + ".JPG\nIMG_2" + D + ".JPG\n" + NoDateLine + "       2 file(s) renamed.\n",
       With(Folder, Stamped, Moved)},
      {"mask_of_sidecars_only",
       Folder,
       {"*.xmp"},
       NoImage("IMG_1.xmp") + NoImage("nodate.xmp") + NoImage("orphan.xmp") + "       0 file(s) renamed.\n",
       Folder},
  };
  for (const TCase& C : Cases)
    CheckRun(C);
}

TEST(Sidecars, InListRuns) {
  if (!platform::HasListRuns)
    GTEST_SKIP() << "the shell of this platform does not expand wildcards";
  const TCase Cases[] = {
      // The shell expanded "*": the sidecars are among the names.
      {"rename",
       Folder,
       {"IMG_1.JPG", "IMG_1.JPG.xmp", "IMG_1.xmp", "IMG_2.JPG", "orphan.xmp"},
       "IMG_1" + D + ".JPG\nIMG_2" + D + ".JPG\n" + NoImage("orphan.xmp") + "       2 file(s) renamed.\n",
       With(Folder, Stamped, Moved)},
      {"copy",
       Folder,
       {"/c", "IMG_1.JPG", "IMG_1.JPG.xmp", "IMG_1.xmp", "IMG_2.JPG", "orphan.xmp"},
       "IMG_1" + D + ".JPG\nIMG_2" + D + ".JPG\n" + NoImage("orphan.xmp") + "       2 file(s) copied.\n",
       With(Folder, Stamped)},
  };
  for (const TCase& C : Cases)
    CheckRun(C);
}

// A mixed folder: every photo and its sidecars end with the same name. A
// shared NAME.xmp goes with the first photo of that name and is not taken
// again, so a raw file and its JPEG keep one sidecar between them.
// (The photos are JPEG files under other formats' names.)
TEST(Sidecars, MixedFolderIsRenamedConsistently) {
  TCase C{"mixed",
          {{"IMG_1.HEIC", Photo},
           {"IMG_1.HEIC.xmp", "x1"},
           {"IMG_2.CR2", Photo},
           {"IMG_2.xmp", "x2"},
           {"IMG_2.JPG", Photo},
           {"IMG_2.JPG.xmp", "x3"},
           {"DSC_3.nef", Photo},
           {"DSC_3.NEF.XMP", "x4"},
           {"DSC_3.Xmp", "x5"}},
          {"*"},
          "DSC_3" + D + ".nef\nIMG_1" + D + ".HEIC\nIMG_2" + D + ".CR2\nIMG_2" + D + ".JPG\n" +
              "       4 file(s) renamed.\n",
          {{"IMG_1" + D + ".HEIC", Photo},
           {"IMG_1" + D + ".HEIC.xmp", "x1"},
           {"IMG_2" + D + ".CR2", Photo},
           {"IMG_2" + D + ".xmp", "x2"},
           {"IMG_2" + D + ".JPG", Photo},
           {"IMG_2" + D + ".JPG.xmp", "x3"},
           {"DSC_3" + D + ".nef", Photo},
           {"DSC_3" + D + ".NEF.XMP", "x4"},
           {"DSC_3" + D + ".Xmp", "x5"}}};
  CheckRun(C);
  C.Label = "copy";
  C.Args = {"/c", "*"};
  C.Out = C.Out.substr(0, C.Out.find("renamed")) + "copied.\n";
  C.After.insert(C.Before.begin(), C.Before.end());
  CheckRun(C);
}

// The directory is read again after a subdirectory; a sidecar the run has
// created is still not taken by a later photo of the same name.
TEST(Sidecars, NamesTheRunCreatedAreNotTakenAgain) {
  CheckRun({"recursive",
            {{"a.jpg", Photo},
             {"a.xmp", "x1"},
             {"m/b.jpg", Photo},
             {"m/b.xmp", "x2"},
             {"zzz" + D + ".png", Photo}},
            {"/r", "/t:zzz", "*"},
            // The photo that already carries its name is left alone.
            "zzz" + D + ".jpg\nm/zzz" + D + ".jpg\nFile: zzz" + D +
                ".png is already named after its date\n       2 file(s) renamed.\n",
            {{"zzz" + D + ".jpg", Photo},
             {"zzz" + D + ".xmp", "x1"},
             {"m", Dir},
             {"m/zzz" + D + ".jpg", Photo},
             {"m/zzz" + D + ".xmp", "x2"},
             {"zzz" + D + ".png", Photo}}});
}

// A second run leaves the photo, already named, and its sidecars alone.
TEST(Sidecars, StayWithTheirPhotoOnARerun) {
  const TFiles Before = {{"IMG_1.JPG", Photo}, {"IMG_1.xmp", "x1"}, {"IMG_1.JPG.xmp", "x2"}};
  const TFiles Renamed = {
      {"IMG_1" + D + ".JPG", Photo}, {"IMG_1" + D + ".xmp", "x1"}, {"IMG_1" + D + ".JPG.xmp", "x2"}};
  const TFiles Copied = With(Before, Renamed);
  const std::string None = "       0 file(s) ";
  const struct {
    const char* Label;
    std::vector<std::string> Args;
    std::string First, Second;
    TFiles After;
  } Cases[] = {
      {"rename",
       {"*"},
       "IMG_1" + D + ".JPG\n       1 file(s) renamed.\n",
       "File: IMG_1" + D + ".JPG is already named after its date\n" + None + "renamed.\n",
       Renamed},
      {"copy",
       {"/c", "*"},
       "IMG_1" + D + ".JPG\n       1 file(s) copied.\n",
       "File: IMG_1" + D +
           ".JPG is already named after its date\nFile: IMG_1.JPG is already copied to IMG_1" + D + ".JPG\n" +
           None + "copied.\n",
       Copied},
  };
  // The second run leaves the photo alone, and its sidecars with it: they
  // are not reported as files of their own.
  for (const auto& C : Cases) {
    TTree T;
    Build(T, Before);
    EXPECT_EQ(T.Run(C.Args).Out, Shown(C.First)) << C.Label;
    EXPECT_EQ(T.Run(C.Args).Out, Shown(C.Second)) << C.Label;
    EXPECT_EQ(Contents(T), C.After) << C.Label;
  }
}

// ---------------------------------------------------------------------------
// A name taken between the test and the operation, without depending on
// timing: a test build of the program creates a name that starts with
// "lastmoment" and ends with ".XMP" just before it renames or copies onto it.

TEST(Sidecars, NameTakenAtTheLastMomentIsReportedAndTheSidecarStays) {
  const TFiles Before = {{"IMG_1.JPG", Photo}, {"IMG_1.XMP", "x1"}, {"IMG_1.JPG.xmp", "x2"}};
  const std::string New = "lastmoment" + D;
  const TFiles Taken = {{New + ".JPG", Photo}, {New + ".XMP", "occupant"}, {New + ".JPG.xmp", "x2"}};
  const auto Error = [&](const std::string& Verb) {
    return "Error, can't " + Verb + " IMG_1.XMP to " + New + ".XMP: the name is taken\n";
  };
  // The photo and the other sidecar have moved; a mask run does not meet
  // the one left behind again. The run did not do all it was asked.
  const TCase Cases[] = {
      {"single_file",
       Before,
       {"/t:lastmoment", "IMG_1.JPG"},
       Error("rename"),
       With(Before, Taken, {"IMG_1.JPG", "IMG_1.JPG.xmp"}),
       1},
      {"mask_run",
       Before,
       {"/t:lastmoment", "*"},
       New + ".JPG\n" + Error("rename") + "       1 file(s) renamed.\n",
       With(Before, Taken, {"IMG_1.JPG", "IMG_1.JPG.xmp"}),
       1},
      {"copy",
       Before,
       {"/c", "/t:lastmoment", "*"},
       New + ".JPG\n" + Error("copy") + "       1 file(s) copied.\n",
       With(Before, Taken),
       1},
  };
  for (const TCase& C : Cases)
    CheckRun(C, SNAPSTAMP_LASTMOMENT_EXE);
}

// ---------------------------------------------------------------------------
// Shots: a raw file and its JPEG, a photo and its video, and their sidecars
// move together under one name. (Photos and videos are JPEG files under
// other formats' names; the date of each tells which one named the shot.)

namespace shots {

const std::string D1 = " 2001-10-05 12-34-56";
const std::string D2 = " 2002-02-02 02-02-02";
const std::string Raw = fixture::JpegWithDateTime("2001:10:05 12:34:56");
const std::string Jpeg = fixture::JpegWithDateTime("2002:02:02 02:02:02");
const TFiles RawPlusJpeg = {
    {"IMG_1.CR3", Raw}, {"IMG_1.JPG", Jpeg}, {"IMG_1.xmp", "x1"}, {"IMG_1.JPG.xmp", "x2"}};

TEST(Shots, RawAndJpegMoveAsOne) {
  const TCase Cases[] = {
      // Both selected: one name, the raw file's date, each selected file a line.
      {"all_selected",
       RawPlusJpeg,
       {"*"},
       "IMG_1" + D1 + ".CR3\nIMG_1" + D1 + ".JPG\n       2 file(s) renamed.\n",
       {{"IMG_1" + D1 + ".CR3", Raw},
        {"IMG_1" + D1 + ".JPG", Jpeg},
        {"IMG_1" + D1 + ".xmp", "x1"},
        {"IMG_1" + D1 + ".JPG.xmp", "x2"}}},
      // Only the JPEG selected: it goes with its own sidecar; the raw file
      // keeps the edits of NAME.xmp.
      {"jpeg_selected",
       RawPlusJpeg,
       {"*.jpg"},
       "IMG_1" + D2 + ".JPG\n       1 file(s) renamed.\n",
       {{"IMG_1.CR3", Raw},
        {"IMG_1" + D2 + ".JPG", Jpeg},
        {"IMG_1.xmp", "x1"},
        {"IMG_1" + D2 + ".JPG.xmp", "x2"}}},
      {"raw_selected",
       RawPlusJpeg,
       {"IMG_1.CR3"},
       "",
       {{"IMG_1" + D1 + ".CR3", Raw}, {"IMG_1.JPG", Jpeg}, {"IMG_1.xmp", "x1"}, {"IMG_1.JPG.xmp", "x2"}}},
      // The preview lists every move, the followers indented.
      {"preview",
       RawPlusJpeg,
       {"-n", "*"},
       "IMG_1.CR3 -> IMG_1" + D1 + ".CR3\nIMG_1.JPG -> IMG_1" + D1 + ".JPG\n  IMG_1.JPG.xmp -> IMG_1" + D1 +
           ".JPG.xmp\n  IMG_1.xmp -> IMG_1" + D1 +
           ".xmp\n       2 file(s) would be renamed (dry run: nothing was changed).\n",
       RawPlusJpeg},
      {"no_pairs",
       RawPlusJpeg,
       {"--no-pairs", "*"},
       "IMG_1" + D1 + ".CR3\nIMG_1" + D2 + ".JPG\n       2 file(s) renamed.\n",
       {{"IMG_1" + D1 + ".CR3", Raw},
        {"IMG_1" + D2 + ".JPG", Jpeg},
        {"IMG_1" + D1 + ".xmp", "x1"},
        {"IMG_1" + D2 + ".JPG.xmp", "x2"}}},
  };
  for (const TCase& C : Cases)
    CheckRun(C);
}

TEST(Shots, LivePhotoVideoFollowsItsPhoto) {
  const TFiles Live = {{"IMG_5.HEIC", Raw}, {"IMG_5.MOV", Jpeg}, {"IMG_6.mp4", Jpeg}};
  const TCase Cases[] = {
      {"photo_selected",
       Live,
       {"-v", "*.heic"},
       "IMG_5" + D1 + ".HEIC\n  IMG_5" + D1 + ".MOV\n       1 file(s) renamed.\n",
       {{"IMG_5" + D1 + ".HEIC", Raw}, {"IMG_5" + D1 + ".MOV", Jpeg}, {"IMG_6.mp4", Jpeg}}},
      // Both selected: the photo names the shot; a video alone takes its own date.
      {"all_selected",
       Live,
       {"/c", "*"},
       "IMG_5" + D1 + ".HEIC\nIMG_5" + D1 + ".MOV\nIMG_6" + D2 + ".mp4\n       3 file(s) copied.\n",
       With(Live,
            {{"IMG_5" + D1 + ".HEIC", Raw}, {"IMG_5" + D1 + ".MOV", Jpeg}, {"IMG_6" + D2 + ".mp4", Jpeg}})},
      // A video selected alone leaves the photo, which was not selected.
      {"video_selected",
       Live,
       {"IMG_5.MOV"},
       "",
       {{"IMG_5.HEIC", Raw}, {"IMG_5" + D2 + ".MOV", Jpeg}, {"IMG_6.mp4", Jpeg}}},
      {"no_pairs",
       Live,
       {"--no-pairs", "*.heic"},
       "IMG_5" + D1 + ".HEIC\n       1 file(s) renamed.\n",
       {{"IMG_5" + D1 + ".HEIC", Raw}, {"IMG_5.MOV", Jpeg}, {"IMG_6.mp4", Jpeg}}},
  };
  for (const TCase& C : Cases)
    CheckRun(C);
}

// A burst shares one date: pairs take one counter each, so a frame without
// its partner does not shift the pairs after it onto different counters.
TEST(Shots, BurstPairsKeepMatchingCounters) {
  CheckRun({"burst",
            {{"a1.CR3", Raw}, {"a1.JPG", Raw}, {"a2.JPG", Raw}, {"a3.CR3", Raw}, {"a3.JPG", Raw}},
            {"/t:Burst", "*"},
            "Burst" + D1 + ".CR3\nBurst" + D1 + ".JPG\nBurst" + D1 + " (2) .JPG\nBurst" + D1 +
                " (3) .CR3\nBurst" + D1 + " (3) .JPG\n       5 file(s) renamed.\n",
            {{"Burst" + D1 + ".CR3", Raw},
             {"Burst" + D1 + ".JPG", Raw},
             {"Burst" + D1 + " (2) .JPG", Raw},
             {"Burst" + D1 + " (3) .CR3", Raw},
             {"Burst" + D1 + " (3) .JPG", Raw}}});
}

// A second run finds every shot named and changes nothing.
TEST(Shots, RerunLeavesShotsAlone) {
  TTree T;
  Build(T, RawPlusJpeg);
  T.Run({"*"});
  const TFiles After = Contents(T);
  const auto R = T.Run({"*"});
  EXPECT_EQ(R.Out,
            Shown("File: IMG_1" + D1 + ".CR3 is already named after its date\n       0 file(s) renamed.\n"));
  EXPECT_EQ(Contents(T), After);
}

// Photos and videos join a shot by their extension, companions by the
// endings the tools that write them give them; any other file that shares
// the name part stays.
TEST(Shots, OnlyPhotosVideosAndCompanionsJoin) {
  const struct {
    const char* Name; // beside IMG_1.JPG
    bool Joins;
  } Cases[] = {
      {"IMG_1.xmp", true},           {"IMG_1.XMP", true},          {"IMG_1.JPG.xmp", true},
      {"IMG_1.aae", true},           {"IMG_1.AAE", true},          {"IMG_1.thm", true},
      {"IMG_1.THM", true},           {"IMG_1.pp3", true},          {"IMG_1.JPG.pp3", true},
      {"IMG_1.dop", true},           {"IMG_1.jpg.DOP", true},      {"IMG_1.JPG.json", true},
      {"IMG_1.jpg.JSON", true},      {"IMG_1.MOV", true},          {"IMG_1.avi", true},
      {"IMG_1.ABC", false},          {"IMG_1.ZZZ", false},         {"IMG_1.txt", false},
      {"IMG_1.json", false},         {"IMG_1.JPG.aae", false},     {"IMG_1.JPG.thm", false},
      {"IMG_1.JPG.txt", false},      {"IMG_1.CR2.json", false},    {"IMG_1.JPG.json.bak", false},
      {"IMG_1.JPG.JPG.json", false}, {"IMG_1.JPG.ABC.xmp", false}, {"IMG_10.aae", false},
      {"IMG_1 .aae", false},
  };
  for (const auto& C : Cases) {
    const std::string Name = C.Name;
    const std::string Moved = "IMG_1" + D1 + Name.substr(std::string("IMG_1").size());
    CheckRun({C.Name,
              {{"IMG_1.JPG", Raw}, {Name, "c"}},
              {"*.jpg"},
              "IMG_1" + D1 + ".JPG\n       1 file(s) renamed.\n",
              {{"IMG_1" + D1 + ".JPG", Raw}, {C.Joins ? Moved : Name, "c"}}});
  }
}

// A file that is no photo or video by its name leads no shot: the photos
// beside it are named as their own shot, and it is met as a file of its
// own. One that holds an image all the same takes its own date.
TEST(Shots, AFileOfAnotherKindStaysOutOfTheShot) {
  const TFiles Text = {
      {"IMG_2001.ABC", "notes"}, {"IMG_2001.CR2", Raw}, {"IMG_2001.JPG", Jpeg}, {"IMG_2001.ZZZ", "zzz"}};
  const TCase Cases[] = {
      {"text_beside_a_pair",
       Text,
       {"*"},
       NoImage("IMG_2001.ABC") + "IMG_2001" + D1 + ".CR2\nIMG_2001" + D1 + ".JPG\n" +
           NoImage("IMG_2001.ZZZ") + "       2 file(s) renamed.\n",
       With(Text, {{"IMG_2001" + D1 + ".CR2", Raw}, {"IMG_2001" + D1 + ".JPG", Jpeg}},
            {"IMG_2001.CR2", "IMG_2001.JPG"})},
      {"image_under_another_name",
       {{"IMG_2001.ABC", Jpeg}, {"IMG_2001.CR2", Raw}},
       {"*"},
       "IMG_2001" + D2 + ".ABC\nIMG_2001" + D1 + ".CR2\n       2 file(s) renamed.\n",
       {{"IMG_2001" + D2 + ".ABC", Jpeg}, {"IMG_2001" + D1 + ".CR2", Raw}}},
  };
  for (const TCase& C : Cases)
    CheckRun(C);
}

// IMG_5.AAE sorts before IMG_5.HEIC, and a list may name a companion first:
// the photo goes first and takes it along, and a companion it leaves behind
// is reported after it.
TEST(Shots, CompanionsFollowWhateverTheOrderOfNames) {
  const TFiles Phone = {{"IMG_5.AAE", "edits"}, {"IMG_5.HEIC", Raw}, {"IMG_5.HEIC.json", "meta"}};
  const TFiles Moved = {
      {"IMG_5" + D1 + ".AAE", "edits"}, {"IMG_5" + D1 + ".HEIC", Raw}, {"IMG_5" + D1 + ".HEIC.json", "meta"}};
  const TFiles NoDatePhone = {{"IMG_6.AAE", "edits"}, {"IMG_6.HEIC", NoDate}};
  std::vector<TCase> Cases = {
      {"mask",
       Phone,
       {"-v", "*"},
       "IMG_5" + D1 + ".HEIC\n  IMG_5" + D1 + ".AAE\n  IMG_5" + D1 +
           ".HEIC.json\n       1 file(s) renamed.\n",
       Moved},
      {"preview",
       Phone,
       {"-n", "*"},
       "IMG_5.HEIC -> IMG_5" + D1 + ".HEIC\n  IMG_5.AAE -> IMG_5" + D1 + ".AAE\n  IMG_5.HEIC.json -> IMG_5" +
           D1 + ".HEIC.json\n       1 file(s) would be renamed (dry run: nothing was changed).\n",
       Phone},
      {"copy", Phone, {"/c", "*"}, "IMG_5" + D1 + ".HEIC\n       1 file(s) copied.\n", With(Phone, Moved)},
      {"photo_not_selected", Phone, {"*.aae"}, NoImage("IMG_5.AAE") + "       0 file(s) renamed.\n", Phone},
      {"turned_off",
       Phone,
       {"--no-sidecars", "*"},
       NoImage("IMG_5.AAE") + "IMG_5" + D1 + ".HEIC\n" + NoImage("IMG_5.HEIC.json") +
           "       1 file(s) renamed.\n",
       With(Phone, {{"IMG_5" + D1 + ".HEIC", Raw}}, {"IMG_5.HEIC"})},
      {"photo_without_date",
       NoDatePhone,
       {"*"},
       "File: IMG_6.HEIC doesn't have any date information\n" + NoImage("IMG_6.AAE") +
           "       0 file(s) renamed.\n",
       NoDatePhone},
      {"video_thumbnail",
       {{"MVI_1.AVI", Raw}, {"MVI_1.THM", "thumb"}},
       {"-v", "*"},
       "MVI_1" + D1 + ".AVI\n  MVI_1" + D1 + ".THM\n       1 file(s) renamed.\n",
       {{"MVI_1" + D1 + ".AVI", Raw}, {"MVI_1" + D1 + ".THM", "thumb"}}},
  };
  if (platform::HasListRuns)
    Cases.push_back({"list",
                     Phone,
                     {"IMG_5.HEIC.json", "IMG_5.AAE", "IMG_5.HEIC"},
                     "IMG_5" + D1 + ".HEIC\n       1 file(s) renamed.\n",
                     Moved});
  for (const TCase& C : Cases)
    CheckRun(C);
}

} // namespace shots

} // namespace
