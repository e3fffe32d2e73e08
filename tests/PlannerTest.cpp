// SPDX-License-Identifier: MIT
// The naming rules, decided in-process by the planner against names a test
// says are taken: layouts, tags, counters, names that already carry their
// date, copies made before, and the companions' names.
#include "app/Planner.h"
#include "ExifFixture.h"
#include "Platform.h"
#include "app/NameTemplate.h"
#include "app/RunState.h"
#include "app/Settings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using app::TFate;

const std::string D = "2001-10-05 12-34-56";

// Names the test declares taken, and copies it declares made before.
class TFakeNames final : public app::TFileOps {
public:
  std::set<std::string> TakenNames;
  std::set<std::string> Copies; // names that hold a copy of the photo
  int LookUps = 0;

  bool Taken(const std::string& Name) override {
    ++LookUps;
    return TakenNames.contains(Name);
  }
  bool CopiedBefore(const std::string&, const std::string& Name) override { return Copies.contains(Name); }
  bool SameFolder(const std::string& A, const std::string& B) override { return A == B; }
  rtl::TFileOpResult Rename(const std::string&, const std::string&) override { return {}; }
  rtl::TFileOpResult Copy(const std::string&, const std::string&) override { return {}; }
};

// The settings of one case: fresh ones with these changes.
struct TOptions {
  bool Suffix = false;
  const char* Tag = "";
  bool Copy = false;
  bool DryRun = true; // every candidate is looked up
};

class Planner : public testing::Test {
protected:
  ~Planner() override { app::ResetSettings(""); }

  static app::TStampPlan Plan(const std::string& File, const TOptions& O, TFakeNames& Names,
                              bool FirstCandidateWasTaken = false) {
    app::ResetSettings("");
    app::Settings.UsePrefix = !O.Suffix;
    app::Settings.Tag = O.Tag;
    app::Settings.CopyMode = O.Copy;
    app::Settings.DryRun = O.DryRun;
    app::Settings.UseSidecars = false;
    app::Settings.UsePairs = false;
    const app::TCaptureTime Date = *app::TCaptureTime::FromTag("2001:10:05 12:34:56");
    const app::TShot None(File, app::TContent::Image);
    return app::PlanStamp({File, Date, None, true, FirstCandidateWasTaken}, Names);
  }
};

TEST_F(Planner, NamesFromATable) {
  const struct {
    const char* Label;
    std::string File;
    TOptions Options;
    std::vector<std::string> Taken;
    TFate Fate;
    std::string NewName;
  } Cases[] = {
      {"prefix",
       platform::Path("dir/IMG_1.JPG"),
       {},
       {},
       TFate::Move,
       platform::Path("dir/IMG_1 " + D + ".JPG")},
      {"suffix",
       platform::Path("dir/IMG_1.JPG"),
       {.Suffix = true},
       {},
       TFate::Move,
       platform::Path("dir/" + D + " IMG_1.JPG")},
      {"tag", "IMG_1.JPG", {.Tag = "Rome"}, {}, TFate::Move, "Rome " + D + ".JPG"},
      {"tag_as_suffix", "IMG_1.JPG", {.Suffix = true, .Tag = "Rome"}, {}, TFate::Move, D + " Rome.JPG"},
      {"no_extension", "scan", {}, {}, TFate::Move, "scan " + D},
      {"first_taken", "IMG_1.JPG", {}, {"IMG_1 " + D + ".JPG"}, TFate::Move, "IMG_1 " + D + " (2) .JPG"},
      {"two_taken_with_suffix",
       "IMG_1.JPG",
       {.Suffix = true},
       {D + " IMG_1.JPG", D + " (2)  IMG_1.JPG"},
       TFate::Move,
       D + " (3)  IMG_1.JPG"},
      {"carries_its_date", "IMG_1 " + D + ".JPG", {}, {}, TFate::AlreadyNamed, "IMG_1 " + D + ".JPG"},
      {"carries_its_date_and_a_counter",
       "Rome " + D + " (12) .JPG",
       {.Tag = "Rome"},
       {},
       TFate::AlreadyNamed,
       "Rome " + D + " (12) .JPG"},
      {"carries_its_date_in_front",
       D + " (2)  IMG.JPG",
       {.Suffix = true},
       {},
       TFate::AlreadyNamed,
       D + " (2)  IMG.JPG"},
      // A stamp for another date where the layout puts it is replaced.
      {"another_date_is_replaced", "IMG 2002-02-02 02-02-02.JPG", {}, {}, TFate::Move, "IMG " + D + ".JPG"},
      {"another_date_and_a_counter_are_replaced",
       "IMG 2002-02-02 02-02-02 (3) .JPG",
       {},
       {},
       TFate::Move,
       "IMG " + D + ".JPG"},
      {"another_date_in_front_is_replaced",
       "2002-02-02 02-02-02 (2)  IMG.JPG",
       {.Suffix = true},
       {},
       TFate::Move,
       D + " IMG.JPG"},
      {"a_stamp_elsewhere_stays",
       "IMG 2002-02-02 02-02-02.JPG",
       {.Suffix = true},
       {},
       TFate::Move,
       D + " IMG 2002-02-02 02-02-02.JPG"},
      {"a_counter_past_the_last_is_no_counter",
       "IMG " + D + " (999) .JPG",
       {},
       {},
       TFate::Move,
       "IMG " + D + " (999)  " + D + ".JPG"},
  };
  for (const auto& C : Cases) {
    TFakeNames Names;
    Names.TakenNames.insert(C.Taken.begin(), C.Taken.end());
    const app::TStampPlan P = Plan(C.File, C.Options, Names);
    EXPECT_EQ(P.Fate, C.Fate) << C.Label;
    EXPECT_EQ(P.Photo.OldName, C.File) << C.Label;
    EXPECT_EQ(P.Photo.NewName, C.NewName) << C.Label;
  }
}

TEST_F(Planner, CopiesMadeBeforeAndNoFreeName) {
  TFakeNames Names;
  Names.TakenNames = {"IMG_1 " + D + ".JPG", "IMG_1 " + D + " (2) .JPG"};
  Names.Copies = {"IMG_1 " + D + " (2) .JPG"};
  app::TStampPlan P = Plan("IMG_1.JPG", {.Copy = true}, Names);
  EXPECT_EQ(P.Fate, TFate::AlreadyCopied);
  EXPECT_EQ(P.Photo.NewName, "IMG_1 " + D + " (2) .JPG");
  // A rename does not ask about copies: it goes on to the next counter.
  P = Plan("IMG_1.JPG", {}, Names);
  EXPECT_EQ(P.Fate, TFate::Move);
  EXPECT_EQ(P.Photo.NewName, "IMG_1 " + D + " (3) .JPG");

  for (int32_t N = 1; N <= app::LastCounter; ++N)
    Names.TakenNames.insert("IMG_1 " + D + app::CounterText(N) + ".JPG");
  EXPECT_EQ(Plan("IMG_1.JPG", {}, Names).Fate, TFate::NoFreeName);
}

// A real rename of a photo without companions tries its first name
// untested, unless the last photo found its own taken; the plan says what
// it found for the next photo.
TEST_F(Planner, FirstCandidateIsTriedUntestedWhileTheLastOneWasFree) {
  TFakeNames Names;
  Names.TakenNames = {"IMG_1 " + D + ".JPG"};
  app::TStampPlan P = Plan("IMG_1.JPG", {.DryRun = false}, Names);
  EXPECT_EQ(Names.LookUps, 0);
  EXPECT_EQ(P.Photo.NewName, "IMG_1 " + D + ".JPG");
  EXPECT_FALSE(P.FirstCandidateTaken.has_value());

  P = Plan("IMG_1.JPG", {.DryRun = false}, Names, true);
  EXPECT_EQ(P.Photo.NewName, "IMG_1 " + D + " (2) .JPG");
  EXPECT_EQ(P.FirstCandidateTaken, true);
  // A copy always looks its names up.
  Names.LookUps = 0;
  P = Plan("IMG_1.JPG", {.Copy = true, .DryRun = false}, Names);
  EXPECT_EQ(Names.LookUps, 2);
  EXPECT_EQ(P.FirstCandidateTaken, true);
}

// The companions' new names must be free too: a sidecar's taken name moves
// the whole shot on to the next counter.
TEST_F(Planner, CompanionsShareTheCounterOfTheirPhoto) {
  fixture::TTempDir Dir;
  const std::string Photo = Dir.File("IMG_1.JPG", "x");
  Dir.File("IMG_1.xmp", "x");
  Dir.File("IMG_1.JPG.XMP", "x");
  const std::string In = (Dir.Path() / "").string();
  app::ResetSettings("");
  app::Settings.DryRun = true;
  const app::TCaptureTime Date = *app::TCaptureTime::FromTag("2001:10:05 12:34:56");
  const app::TShot Shot(Photo, app::TContent::Image);
  TFakeNames Names;
  Names.TakenNames = {In + "IMG_1 " + D + ".xmp"};
  const app::TStampPlan P = app::PlanStamp({Photo, Date, Shot}, Names);
  ASSERT_EQ(P.Fate, TFate::Move);
  EXPECT_EQ(P.Photo.NewName, In + "IMG_1 " + D + " (2) .JPG");
  ASSERT_EQ(P.Companions.size(), 2U);
  std::set<std::string> Moved;
  for (const app::TMove& M : P.Companions)
    Moved.insert(M.OldName + " -> " + M.NewName);
  EXPECT_EQ(Moved, (std::set<std::string>{In + "IMG_1.JPG.XMP -> " + In + "IMG_1 " + D + " (2) .JPG.XMP",
                                          In + "IMG_1.xmp -> " + In + "IMG_1 " + D + " (2) .xmp"}));
}

// Another run copying the same shot: the sidecar's copy is found taken,
// and by then the photo's copy has appeared too. The shot is already
// copied, not copied again under the next counter.
TEST_F(Planner, ShotAnotherRunIsCopyingIsNotCopiedTwice) {
  fixture::TTempDir Dir;
  const std::string Photo = Dir.File("IMG_1.JPG", "x");
  Dir.File("IMG_1.xmp", "x");
  const std::string In = (Dir.Path() / "").string();
  app::ResetSettings("");
  app::Settings.CopyMode = true;
  const app::TCaptureTime Date = *app::TCaptureTime::FromTag("2001:10:05 12:34:56");
  const app::TShot Shot(Photo, app::TContent::Image);
  TFakeNames Names;
  Names.TakenNames = {In + "IMG_1 " + D + ".xmp"};
  Names.Copies = {In + "IMG_1 " + D + ".JPG"};
  const app::TStampPlan P = app::PlanStamp({Photo, Date, Shot}, Names);
  EXPECT_EQ(P.Fate, TFate::AlreadyCopied);
  EXPECT_EQ(P.Photo.NewName, In + "IMG_1 " + D + ".JPG");
  app::ResetSettings("");
}

// A value is read once; one that is no date names nothing, and one in
// another form names a file as it stands, its separators made harmless.
TEST(CaptureTime, ReadOnceFromTheTagsText) {
  const auto Exif = app::TCaptureTime::FromTag("2021:07:04 15:30:12");
  ASSERT_TRUE(Exif && Exif->Fields);
  EXPECT_EQ(Exif->Fields->Year, 2021);
  EXPECT_EQ(Exif->Fields->Second, 12);
  EXPECT_EQ(app::DateForName(*Exif), "2021-07-04 15-30-12");
  for (const char* None : {"", "    ", "0000:00:00 00:00:00", "  :  :     :  :  "})
    EXPECT_FALSE(app::TCaptureTime::FromTag(None)) << None;
  const auto Odd = app::TCaptureTime::FromTag("2001/../x");
  ASSERT_TRUE(Odd);
  EXPECT_FALSE(Odd->Fields);
  EXPECT_EQ(app::DateForName(*Odd), "2001-..-x");
}

} // namespace
