// SPDX-License-Identifier: MIT
// Shots whose moves overlap (a slow store) must end exactly as shots moved
// one after another: the same names, the same lines in the same order, the
// same exit status and the same files. The test build of the program that
// overlaps them from the first shot makes each move wait a random moment,
// so that they end out of order, and takes names at the last moment.
#include "AppTestTree.h"
#include "ExifFixture.h"
#include "Platform.h"
#include "RunProgram.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using apptest::TTree;

std::map<std::string, std::string> Files(const TTree& T) {
  std::map<std::string, std::string> R;
  for (const std::string& E : T.Entries())
    if (std::filesystem::is_regular_file(T.Path() / E))
      R[E] = T.Read(E);
  return R;
}

// Bursts of photos that share a second, so that names collide and take
// counters; sidecars of both kinds; raw and JPEG pairs; names already
// taken; a subfolder. Photo K's bytes differ in a trailing byte.
void BuildBursts(const TTree& T, const std::string& Dir) {
  for (int I = 0; I < 36; ++I) {
    const std::string Date = "2001:10:05 12:34:" + std::string(I % 3 == 0 ? "56" : I % 3 == 1 ? "57" : "58");
    const std::string Name = Dir + "p" + std::to_string(100 + I);
    T.Put(Name + ".jpg", fixture::JpegWithDateTime(Date) + std::string(1, static_cast<char>(I)));
    if (I % 4 == 0)
      T.Put(Name + ".XMP", "<" + Name + "/>");
    if (I % 5 == 0)
      T.Put(Name + ".jpg.xmp", "<" + Name + ".jpg/>");
    if (I % 7 == 0)
      T.Put(Name + ".CR3", fixture::JpegWithDateTime("2002:02:02 02:02:02") + Name);
  }
  T.Put(Dir + "p101 2001-10-05 12-34-57.jpg", "taken before the run");
  T.Put(Dir + "nodate.jpg", "no photo at all");
}

struct TCase {
  const char* Label;
  std::vector<std::string> Args;
};

TEST(OverlappedShots, EndExactlyAsShotsOneAfterAnother) {
  const TCase Cases[] = {
      {"mask", {"*"}},
      {"recursive", {"-r", "*.jpg"}},
      {"suffix_and_tag", {"/s", "/t:x", "*"}},
      {"taken_at_the_last_moment", {"/t:lastmoment", "*"}},
      {"into_date_folders", {"--into=out/%Y/%m", "-r", "*"}},
      {"list", {"p100.jpg", "p103.jpg", "p106.jpg", "p109.jpg", "nodate.jpg", "missing.jpg"}},
  };
  for (const TCase& C : Cases) {
    for (int Round = 0; Round < 3; ++Round) {
      TTree One;
      TTree Overlapped;
      for (const TTree* T : {&One, &Overlapped}) {
        BuildBursts(*T, "");
        BuildBursts(*T, "sub/");
      }
      const runner::TRunResult A = runner::RunProgram(SNAPSTAMP_LASTMOMENT_EXE, C.Args, One.Path());
      const runner::TRunResult B = runner::RunProgram(SNAPSTAMP_EXE_OVERLAP, C.Args, Overlapped.Path());
      EXPECT_EQ(B.Out, A.Out) << C.Label;
      EXPECT_EQ(B.Err, A.Err) << C.Label;
      EXPECT_EQ(B.ExitStatus, A.ExitStatus) << C.Label;
      EXPECT_EQ(Files(Overlapped), Files(One)) << C.Label;
    }
  }
}

// Copies are written ahead and named a batch at a time, after one flush:
// more files than a batch holds, with files that are not copied between
// them, still give their lines in the order of the files, each copy whole.
TEST(BatchedCopies, ReportInTheOrderOfTheFiles) {
  TTree T;
  std::string Expected;
  int Copied = 0;
  for (int I = 0; I < 300; ++I) {
    char Name[16];
    std::snprintf(Name, sizeof Name, "p%03d", I);
    if (I % 7 == 3) {
      T.Put(std::string(Name) + ".jpg", "no photo");
      Expected += "File: " + std::string(Name) + ".jpg doesn't contain any image information.\n";
      continue;
    }
    T.Put(std::string(Name) + ".jpg", fixture::JpegWithDateTime("2001:10:05 12:34:56") + Name);
    T.Put(std::string(Name) + ".xmp", Name);
    Expected += std::string(Name) + " 2001-10-05 12-34-56.jpg\n";
    ++Copied;
  }
  const runner::TRunResult R = T.Run({"/c", "*.jpg"});
  EXPECT_EQ(R.ExitStatus, 0);
  char Count[64];
  std::snprintf(Count, sizeof Count, "%8d file(s) copied.\n", Copied);
  EXPECT_EQ(R.Out, platform::Lines(Expected + Count));
  for (int I = 0; I < 300; ++I) {
    char Name[16];
    std::snprintf(Name, sizeof Name, "p%03d", I);
    if (I % 7 == 3)
      continue;
    EXPECT_EQ(T.Read(std::string(Name) + " 2001-10-05 12-34-56.jpg"), T.Read(std::string(Name) + ".jpg"));
    EXPECT_EQ(T.Read(std::string(Name) + " 2001-10-05 12-34-56.xmp"), Name);
  }
}

// Copies written and not yet named hold their files open: a run allowed
// few descriptors makes smaller batches and still copies every photo.
TEST(BatchedCopies, FewDescriptorsMakeSmallerBatches) {
  if (!platform::HasResourceLimits)
    GTEST_SKIP() << "no descriptor limit for one process on this platform";
  for (const uint64_t OpenFiles : {8U, 40U, 200U}) {
    TTree T;
    for (int I = 0; I < 150; ++I)
      T.Put("p" + std::to_string(I) + ".jpg",
            fixture::JpegWithDateTime("2001:10:05 12:34:56") + std::to_string(I));
    const runner::TRunResult R =
        runner::RunProgram(SNAPSTAMP_EXE, {"/c", "*.jpg"}, T.Path(), {.OpenFiles = OpenFiles});
    EXPECT_EQ(R.ExitStatus, 0) << OpenFiles << "\n" << R.Out;
    EXPECT_TRUE(R.Out.ends_with(platform::Lines("     150 file(s) copied.\n"))) << OpenFiles << "\n" << R.Out;
  }
}

// The journal marks each move done however the shots' moves ended: undo
// takes every one of them back.
TEST(OverlappedShots, UndoTakesEveryOneBack) {
  TTree T;
  BuildBursts(T, "");
  const auto Before = Files(T);
  const runner::TRunResult Run = runner::RunProgram(SNAPSTAMP_EXE_OVERLAP, {"*"}, T.Path());
  ASSERT_EQ(Run.ExitStatus, 0) << Run.Out;
  ASSERT_NE(Files(T), Before);
  const runner::TRunResult Undo = T.Run({"--undo"});
  EXPECT_EQ(Undo.ExitStatus, 0) << Undo.Out;
  EXPECT_EQ(Files(T), Before) << Undo.Out;
}

} // namespace
