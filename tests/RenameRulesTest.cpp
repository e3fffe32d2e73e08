// SPDX-License-Identifier: MIT
// Which date names a file, which files are left alone because an earlier
// run named them, previews that match the real run, and going on past
// unreadable files.
#include "AppTestTree.h"
#include "ExifFixture.h"
#include "Platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

namespace {

using apptest::TTree;
using platform::Lines;
using platform::Shown;
namespace fs = std::filesystem;

// The standard TIFF/Exif tag numbers of the three dates: DateTime is written into IFD0, while
// DateTimeOriginal and DateTimeDigitized go into the Exif directory that PhotoWith links from
// IFD0.
constexpr uint16_t DateTime = 0x0132;
constexpr uint16_t Original = 0x9003;
constexpr uint16_t Digitized = 0x9004;

// A photo whose IFD0 holds Make and perhaps DateTime, and whose Exif
// directory holds the capture dates given.
std::string PhotoWith(const std::map<uint16_t, std::string>& Dates, const std::string& Make = "Snapstamp") {
  fixture::TTiff Tiff(fixture::TOrder::II);
  // Directory 0 serves as IFD0; the Exif directory is added after it and reached only through the
  // pointer entry written below.
  const int Ifd0 = 0;
  const int Exif = Tiff.AddDirectory();
  Tiff.Ascii(Ifd0, 0x010F, Make);
  // DateTime is written only into IFD0, and the loop below skips it, so a date given for it
  // appears once and in that directory only.
  if (Dates.contains(DateTime))
    Tiff.Ascii(Ifd0, DateTime, Dates.at(DateTime));
  Tiff.Pointer(Ifd0, fixture::ExifPointer, Exif);
  // std::map iterates in ascending tag order, so the Exif entries are added in tag order, Original
  // (0x9003) before Digitized (0x9004).
  for (const auto& [Tag, Value] : Dates)
    if (Tag != DateTime)
      Tiff.Ascii(Exif, Tag, Value);
  // The TIFF bytes are wrapped as a JPEG, so every photo built here is a file the renamer reads as
  // a JPEG with Exif data.
  return fixture::Jpeg(Tiff.Bytes());
}

// ---------------------------------------------------------------------------
// Which date names the file

struct TDateCase {
  // Printed by PrintTo below and used by PrintToStringParamName as the test name, so it may hold
  // only letters, digits and underscores.
  const char* Label;
  std::map<uint16_t, std::string> Dates;
  std::vector<std::string> Options;
  // Compared against the new name "IMG <Date>.JPG"; when empty, the file must keep its name and
  // the run must print the no-date line.
  std::optional<std::string> Date; // the date part of the new name; none: no date information
};
void PrintTo(const TDateCase& C, std::ostream* Os) { *Os << C.Label; }

class DateChoice : public testing::TestWithParam<TDateCase> {};

// Each case puts one photo in a fresh tree and runs with the case's options followed by the file
// name; a file without a usable date still ends with status 0.
TEST_P(DateChoice, NamesTheFileAfterTheFirstUsableDate) {
  const TDateCase& C = GetParam();
  TTree T;
  T.Put("IMG.JPG", PhotoWith(C.Dates));
  // The file name goes after the options, so the options are read before the file they apply to.
  auto Args = C.Options;
  Args.push_back("IMG.JPG");
  const auto R = T.Run(Args);
  EXPECT_EQ(R.ExitStatus, 0);
  if (C.Date) {
    EXPECT_EQ(R.Out, "");
    EXPECT_EQ(T.Entries(), std::vector<std::string>{"IMG " + *C.Date + ".JPG"});
  } else {
    EXPECT_EQ(R.Out, Lines("File: IMG.JPG doesn't have any date information\n"));
    EXPECT_EQ(T.Entries(), std::vector<std::string>{"IMG.JPG"});
  }
}

// Three different Exif-form dates, so the new name shows which tag was chosen; each *Name is the
// same date with colons turned into dashes for a file name.
const std::string Edited = "2008:07:31 10:38:11";
const std::string Taken = "2008:05:30 15:56:01";
const std::string Scanned = "2008:06:01 08:00:00";
const std::string EditedName = "2008-07-31 10-38-11";
const std::string TakenName = "2008-05-30 15-56-01";
const std::string ScannedName = "2008-06-01 08-00-00";
// All three tags set, so only the option decides which date wins.
const std::map<uint16_t, std::string> AllThree = {
    {DateTime, Edited}, {Original, Taken}, {Digitized, Scanned}};

// The cases cover the default (DateTime only), -o trying Original, then Digitized, then DateTime,
// a --date list read in its own order and case-insensitively, and the last date option overriding
// earlier ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateChoice,
    testing::Values(
        TDateCase{"default_is_DateTime", AllThree, {}, EditedName},
        TDateCase{"default_ignores_the_capture_time", {{Original, Taken}}, {}, std::nullopt},
        TDateCase{"original_first", AllThree, {"-o"}, TakenName},
        TDateCase{"long_original", AllThree, {"--original"}, TakenName},
        TDateCase{"original_falls_back_to_digitized",
                  {{DateTime, Edited}, {Digitized, Scanned}},
                  {"-o"},
                  ScannedName},
        TDateCase{"original_falls_back_to_DateTime", {{DateTime, Edited}}, {"-o"}, EditedName},
        TDateCase{"original_without_any_date", {}, {"-o"}, std::nullopt},
        TDateCase{"date_list_in_its_order", AllThree, {"--date=DateTimeDigitized,DateTime"}, ScannedName},
        TDateCase{"date_list_as_next_argument", AllThree, {"--date", "DateTimeOriginal"}, TakenName},
        TDateCase{"date_names_in_other_case", AllThree, {"--date=datetimeoriginal"}, TakenName},
        TDateCase{
            "date_list_without_a_match", {{DateTime, Edited}}, {"--date=DateTimeOriginal"}, std::nullopt},
        TDateCase{"last_date_option_wins", AllThree, {"--date=DateTimeDigitized", "-o"}, TakenName},
        // Unknown dates: no digit other than 0 once control characters are dropped.
        TDateCase{"zero_date_is_no_date", {{DateTime, "0000:00:00 00:00:00"}}, {}, std::nullopt},
        TDateCase{"blank_date_is_no_date", {{DateTime, "    :  :     :  :  "}}, {}, std::nullopt},
        TDateCase{"empty_date_is_no_date", {{DateTime, ""}}, {}, std::nullopt},
        TDateCase{"control_characters_are_no_date", {{DateTime, "\x01\x02\x1f"}}, {}, std::nullopt},
        TDateCase{"zero_original_falls_back",
                  {{DateTime, Edited}, {Original, "0000:00:00 00:00:00"}, {Digitized, "    :  :     :  :  "}},
                  {"-o"},
                  EditedName},
        TDateCase{"a_digit_makes_a_date", {{DateTime, "2000:00:00 00:00:00"}}, {}, "2000-00-00 00-00-00"}),
    testing::PrintToStringParamName());

// ---------------------------------------------------------------------------
// Trees for previews and re-runs: collisions, names freed by earlier files,
// subdirectories, files without dates or Exif data.

const std::string D1 = "2001:10:05 12:34:56";
// The leading space separates the date from the name before it; substr(1) drops it where the date
// starts the name.
const std::string N1 = " 2001-10-05 12-34-56";
const std::string D2 = "2002:02:02 02:02:02";

// Files are created in the order listed; names with "/" go into subdirectories.
struct TTreeSpec {
  const char* Label;
  std::vector<std::pair<std::string, std::string>> Files; // name, bytes
};

// Each photo gets its own Make, so no two files have the same bytes, except in identical_photos,
// where two files share them to test collisions between equal files.
std::vector<TTreeSpec> Trees() {
  return {
      {"same_date",
       {{"a.jpg", PhotoWith({{DateTime, D1}}, "A")},
        {"b.jpg", PhotoWith({{DateTime, D1}}, "B")},
        {"c.jpg", PhotoWith({{DateTime, D1}}, "C")}}},
      {"counter_taken_before",
       {{"a.jpg", PhotoWith({{DateTime, D1}}, "A")},
        {"b.jpg", PhotoWith({{DateTime, D1}}, "B")},
        {"Rome" + N1 + " (2) .jpg", PhotoWith({{DateTime, D2}}, "X")}}},
      // The first file is renamed away from the name the later one needs.
      {"name_freed_by_an_earlier_file",
       {{"Rome" + N1 + ".jpg", PhotoWith({{DateTime, D2}}, "X")},
        {"zz.jpg", PhotoWith({{DateTime, D1}}, "Z")},
        {"zzz.jpg", PhotoWith({{DateTime, D1}}, "Z2")}}},
      {"identical_photos", {{"a.jpg", PhotoWith({{DateTime, D1}})}, {"b.jpg", PhotoWith({{DateTime, D1}})}}},
      {"subdirectories_and_odd_files",
       {{"a.jpg", PhotoWith({{DateTime, D1}}, "A")},
        {"sub/a.jpg", PhotoWith({{DateTime, D1}}, "SA")},
        {"sub/b.jpg", PhotoWith({{DateTime, D1}, {Original, D2}}, "SB")},
        {"sub/deeper/c.jpg", PhotoWith({{Original, D2}}, "SC")},
        {"nodate.jpg", PhotoWith({{DateTime, "0000:00:00 00:00:00"}})},
        {"noexif.jpg", "not a photo"}}},
      // Sidecars move with their photo; a sidecar name taken pushes the counter on.
      {"sidecars",
       {{"a.jpg", PhotoWith({{DateTime, D1}}, "A")},
        {"a.xmp", "sidecar of a"},
        {"b.jpg", PhotoWith({{DateTime, D1}}, "B")},
        {"b.jpg.xmp", "sidecar of b"},
        {"Rome" + N1 + ".xmp", "taken"},
        {"c.jpg", PhotoWith({{DateTime, D1}}, "C")}}},
      {"already_named",
       {{"a" + N1 + ".jpg", PhotoWith({{DateTime, D1}}, "A")},
        {"Rome" + N1 + " (3) .jpg", PhotoWith({{DateTime, D1}}, "R")},
        {"b.jpg", PhotoWith({{DateTime, D1}}, "B")}}},
  };
}

// Both the "/x" and "-x" spellings of the options are used; every tree is run with every command,
// in both tests that use RunPair.
const std::vector<std::vector<std::string>> Commands = {
    {"*.jpg"},
    {"/t:Rome", "*.jpg"},
    {"/s", "*.jpg"},
    {"/s", "/t:Rome", "*.jpg"},
    {"/c", "*.jpg"},
    {"-c", "-t", "Rome", "*.jpg"},
    {"-o", "-r", "*.jpg"},
    {"-r", "-o", "-t", "Rome", "*.jpg"},
    {"/c", "/r", "/t:Rome", "*.jpg"},
    {"--format=%Y%m%d_%H%M%S", "*.jpg"},
    {"--shift=-1 01:00", "-t", "Rome", "/s", "*.jpg"},
    {"-c", "-r", "--into=lib/%Y", "*.jpg"},
    {"-r", "--format=%n_%H%M", "--into=lib/%Y/%m", "*.jpg"},
};

// Used only to label failure messages; the trailing space after the last argument does not matter.
std::string Joined(const std::vector<std::string>& Args) {
  std::string S;
  for (const std::string& A : Args)
    S += A + " ";
  return S;
}

// Everything in the tree with its bytes.
std::map<std::string, std::string> Contents(const TTree& T) {
  std::map<std::string, std::string> M;
  for (const std::string& E : T.Entries())
    M[E] = E.back() == '/' ? std::string() : T.Read(E);
  return M;
}

// A trailing '\r' is dropped, so lines compare equal whether the output uses "\n" or "\r\n";
// PredictedOutput passes its result back through Lines, as the other expectations do.
std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> R;
  std::istringstream In(Text);
  for (std::string Line; std::getline(In, Line);) {
    if (!Line.empty() && Line.back() == '\r')
      Line.pop_back();
    R.push_back(Line);
  }
  return R;
}

// The real run's output as the preview predicts it: "OLD -> NEW" shows as
// NEW, the summary line says what was done. The companions the preview
// lists indented under their photo show only with -v, as "  NEW".
std::string PredictedOutput(const std::string& Preview, bool Copy, bool Verbose) {
  // The summary of a dry run; for example "       3 file(s) would be renamed (dry run: nothing was
  // changed)." becomes "       3 file(s) renamed.", keeping the padded count.
  const std::string Would = Copy ? " would be copied (dry run: nothing was changed)."
                                 : " would be renamed (dry run: nothing was changed).";
  std::string R;
  for (std::string Line : SplitLines(Preview)) {
    // A companion is an indented line with an arrow. Other lines without an arrow, such as "File:
    // ..." notices and errors, pass through unchanged.
    const bool Companion = Line.starts_with("  ") && Line.find(" -> ") != std::string::npos;
    if (Companion && !Verbose)
      continue;
    // The 4 skips " -> ", so "a.jpg -> Rome 2001-10-05 12-34-56.jpg" becomes the new name alone; a
    // companion keeps its two-space indent.
    if (const size_t Arrow = Line.find(" -> "); Arrow != std::string::npos)
      Line = (Companion ? "  " : "") + Line.substr(Arrow + 4);
    if (const size_t At = Line.find(Would); At != std::string::npos)
      Line = Line.substr(0, At) + (Copy ? " copied." : " renamed.");
    R += Line + "\n";
  }
  return Lines(R);
}

// The copy option may appear in either spelling; the summary and the bytes check depend on which
// mode ran.
bool IsCopy(const std::vector<std::string>& Args) {
  return std::find(Args.begin(), Args.end(), "/c") != Args.end() ||
         std::find(Args.begin(), Args.end(), "-c") != Args.end();
}

void PrintTo(const TTreeSpec& S, std::ostream* Os) { *Os << S.Label; }

class RunPair : public testing::TestWithParam<TTreeSpec> {};

// Each command runs in a fresh tree twice, quiet and verbose. The preview is the same command with
// -n in front; it must leave every file and directory unchanged and forecast the real run's output
// line for line.
TEST_P(RunPair, PreviewEqualsTheRealRun) {
  for (const auto& Args : Commands)
    for (const bool Verbose : {false, true}) {
      TTree T;
      for (const auto& [Name, Bytes] : GetParam().Files)
        T.Put(Name, Bytes);
      const auto Before = Contents(T);
      auto PreviewArgs = Args;
      PreviewArgs.insert(PreviewArgs.begin(), "-n");
      const auto Preview = T.Run(PreviewArgs);
      EXPECT_EQ(Preview.ExitStatus, 0) << Joined(Args);
      EXPECT_EQ(Contents(T), Before) << Joined(Args) << ": the preview changed the tree";

      const auto Real = Verbose ? T.RunVerbose(Args) : T.Run(Args);
      const std::vector<std::string>& RealArgs = Args;
      EXPECT_EQ(Real.Out, PredictedOutput(Preview.Out, IsCopy(Args), Verbose)) << Joined(RealArgs) << "\n"
                                                                               << Preview.Out;
      EXPECT_EQ(Real.ExitStatus, 0) << Joined(Args);
    }
}

// After one real run, two more runs of the same command must leave the tree as it was and report
// zero files. For copies, this relies on an existing identical copy being recognised.
TEST_P(RunPair, SecondRunChangesNothing) {
  for (const auto& Args : Commands) {
    TTree T;
    for (const auto& [Name, Bytes] : GetParam().Files)
      T.Put(Name, Bytes);
    T.Run(Args);
    const auto AfterFirst = Contents(T);
    for (int Again = 0; Again < 2; ++Again) {
      const auto R = T.Run(Args);
      EXPECT_EQ(Contents(T), AfterFirst) << Joined(Args) << "\n" << R.Out;
      EXPECT_NE(R.Out.find(IsCopy(Args) ? "       0 file(s) copied." : "       0 file(s) renamed."),
                std::string::npos)
          << Joined(Args) << "\n"
          << R.Out;
    }
  }
}

// Each tree's Label is used as its test name.
INSTANTIATE_TEST_SUITE_P(Trees, RunPair, testing::ValuesIn(Trees()),
                         [](const testing::TestParamInfo<TTreeSpec>& I) {
                           return std::string(I.param.Label);
                         });

// Random folders of shots: raw files, JPEGs, HEIC photos, videos and
// sidecars sharing a few name parts and dates.
std::vector<std::pair<std::string, std::string>> RandomShots(uint32_t Seed) {
  // A fixed seed makes each folder the same on every run. Names repeat, since the number comes
  // from 0–4 and seven endings are possible, so later duplicates are dropped and a folder can have
  // fewer than 14 files.
  std::mt19937 Rng(Seed);
  const std::vector<std::string> Dates = {D1, D2, "0000:00:00 00:00:00"};
  const std::vector<std::string> Endings = {".CR3", ".JPG", ".HEIC", ".MOV", ".xmp", ".JPG.xmp", ".cr3.XMP"};
  std::vector<std::pair<std::string, std::string>> Files;
  for (int I = 0; I < 14; ++I) {
    const std::string Name = "IMG_" + std::to_string(Rng() % 5) + Endings[Rng() % Endings.size()];
    const bool Sidecar = Name.ends_with(".xmp") || Name.ends_with(".XMP");
    // Using the name as Make, or as part of the sidecar text, gives every file distinct bytes;
    // raw, HEIC and video files get JPEG bytes too, and the zero date leaves some without a date.
    const std::string Bytes =
        Sidecar ? "edits " + Name : PhotoWith({{DateTime, Dates[Rng() % Dates.size()]}}, Name);
    // A name seen before is skipped, so its first bytes stay.
    if (std::none_of(Files.begin(), Files.end(), [&](const auto& F) { return F.first == Name; }))
      Files.emplace_back(Name, Bytes);
  }
  return Files;
}

// With every file selected, the members of a shot that moved share one
// new name: each new name is that name followed by the member's own ending.
// (Every file's bytes are its own, so they tell where it went.)
void ExpectShotsMovedWhole(const std::map<std::string, std::string>& Before,
                           const std::map<std::string, std::string>& After, const std::string& Label) {
  // Maps a file's bytes to its name after the run; this works because RandomShots gives each file
  // distinct bytes.
  std::map<std::string, std::string> NewNameOf;
  for (const auto& [Name, Bytes] : After)
    NewNameOf[Bytes] = Name;
  std::map<std::string, std::set<std::string>> StemsOfBase;
  for (const auto& [Name, Bytes] : Before) {
    const std::string& New = NewNameOf[Bytes];
    // The ending starts at the first dot, so "IMG_3.JPG.xmp" has base "IMG_3" and ending
    // ".JPG.xmp"; a file whose bytes are gone maps to "" and fails the ends_with test.
    const size_t Dot = Name.find('.');
    const std::string Ending = Name.substr(Dot);
    if (New != Name && New.ends_with(Ending))
      StemsOfBase[Name.substr(0, Dot)].insert(New.substr(0, New.size() - Ending.size()));
  }
  // If IMG_3.CR3 became X.CR3 and IMG_3.xmp became Y.xmp with X different from Y, the set for
  // IMG_3 has two stems and the shot counts as split.
  for (const auto& [Base, Stems] : StemsOfBase)
    EXPECT_EQ(Stems.size(), 1U) << Label << ": the shot " << Base << " was split";
}

// The preview foresees the real run line for line, nothing is lost, and
// no shot is split.
TEST(Preview, ForeseesRandomFoldersOfShots) {
  // Only the runs on "*" select every file, so only those without a copy are checked for split
  // shots below.
  const std::vector<std::vector<std::string>> Runs = {
      {"*"}, {"*.jpg"}, {"/c", "*"}, {"/t:Burst", "*"}, {"-o", "*.heic"}};
  for (uint32_t Seed = 1; Seed <= 6; ++Seed)
    for (const auto& Args : Runs) {
      TTree T;
      for (const auto& [Name, Bytes] : RandomShots(Seed))
        T.Put(Name, Bytes);
      const auto Before = Contents(T);
      auto PreviewArgs = Args;
      PreviewArgs.insert(PreviewArgs.begin(), "-n");
      const auto Preview = T.Run(PreviewArgs);
      // ASSERT stops the test at the first preview that changes the tree, since the real run would
      // then start from a different tree.
      ASSERT_EQ(Contents(T), Before);
      const auto Real = T.RunVerbose(Args);
      const std::string Label = "seed " + std::to_string(Seed) + ": " + Joined(Args);
      EXPECT_EQ(Real.Out, PredictedOutput(Preview.Out, IsCopy(Args), true)) << Label << "\n" << Preview.Out;
      // Nothing lost: every file's bytes are still there, once more for a copy.
      std::multiset<std::string> Was, Is;
      for (const auto& [Name, Bytes] : Before)
        Was.insert(Bytes);
      for (const auto& [Name, Bytes] : Contents(T))
        Is.insert(Bytes);
      if (!IsCopy(Args)) {
        EXPECT_EQ(Is, Was) << Label;
      } else {
        EXPECT_TRUE(std::includes(Is.begin(), Is.end(), Was.begin(), Was.end())) << Label;
      }
      if (Args.back() == "*" && !IsCopy(Args))
        ExpectShotsMovedWhole(Before, Contents(T), Label);
    }
}

// The first file moves from "Rome 2001-10-05 12-34-56.jpg" to its own D2 name, so zz.jpg can take
// that name, and zzz.jpg, with the same date, gets counter (2).
TEST(Preview, ShowsNamesTakenAndFreedByEarlierFiles) {
  TTree T;
  T.Put("Rome" + N1 + ".jpg", PhotoWith({{DateTime, D2}}, "X"));
  T.Put("zz.jpg", PhotoWith({{DateTime, D1}}, "Z"));
  T.Put("zzz.jpg", PhotoWith({{DateTime, D1}}, "Z2"));
  const auto R = T.Run({"-n", "/t:Rome", "*.jpg"});
  EXPECT_EQ(R.Out, Lines("Rome" + N1 + ".jpg -> Rome 2002-02-02 02-02-02.jpg\n" + "zz.jpg -> Rome" + N1 +
                         ".jpg\n" + "zzz.jpg -> Rome" + N1 +
                         " (2) .jpg\n"
                         "       3 file(s) would be renamed (dry run: nothing was changed).\n"));
}

// ---------------------------------------------------------------------------
// Re-runs

bool IsMask(const std::string& Name) { return Name.find_first_of("*?()") != std::string::npos; }

// A tree holding only Photo under Name, run on that name after Options.
runner::TRunResult RunOnOneFile(const TTree& T, const std::string& Name, const std::string& Photo,
                                std::vector<std::string> Options) {
  T.Put(Name, Photo);
  // The file name comes last, after the options.
  Options.push_back(Name);
  return T.Run(Options);
}

// Each name already carries D1 in the place the options put it, with or without a counter, so the
// run must report it and leave it alone.
TEST(ReRun, FileAlreadyCarryingItsNameIsLeftAlone) {
  const std::string Photo = PhotoWith({{DateTime, D1}});
  const struct {
    const char* Label;
    std::string Name;
    std::vector<std::string> Options;
  } Cases[] = {
      {"own_name_with_the_tag", "Rome" + N1 + ".jpg", {"/t:Rome"}},
      {"own_name_with_a_counter", "Rome" + N1 + " (2) .jpg", {"/t:Rome"}},
      {"date_after_another_name_part", "IMG" + N1 + ".jpg", {"/t:Rome"}},
      {"date_and_counter", "IMG" + N1 + " (12) .jpg", {}},
      {"date_in_front_with_suffix", N1.substr(1) + " IMG.jpg", {"/s"}},
      {"date_and_counter_in_front", N1.substr(1) + " (2)  IMG.jpg", {"/s", "/t:IMG"}},
      {"copy_of_a_named_file", "IMG" + N1 + ".jpg", {"/c"}},
  };
  for (const auto& C : Cases) {
    TTree T;
    const auto R = RunOnOneFile(T, C.Name, Photo, C.Options);
    // A name with parentheses is a mask of the start directory; the file
    // was found, so only the count follows.
    const std::string Summary = IsMask(C.Name) ? "       0 file(s) renamed.\n" : "";
    // The notice names the file as it was given, and the tree must still hold only that one file.
    EXPECT_EQ(R.Out, Lines("File: " + C.Name + " is already named after its date\n" + Summary)) << C.Label;
    EXPECT_EQ(R.ExitStatus, 0) << C.Label;
    EXPECT_EQ(T.Entries(), std::vector<std::string>{C.Name}) << C.Label;
  }
}

// Lookalikes: a different date is replaced; a date followed by other text, or by " (1) ", which
// CounterText never produces, is not the run's own name, so the date is added again.
TEST(ReRun, OtherDatesAndLookalikesAreStillRenamed) {
  const std::string Photo = PhotoWith({{DateTime, D1}});
  const struct {
    std::string Name;
    std::vector<std::string> Options;
    std::string Expected;
  } Cases[] = {
      // Another date where the run puts its date is replaced, not added to.
      {"IMG 2002-02-02 02-02-02.jpg", {}, "IMG" + N1 + ".jpg"},
      {"IMG" + N1 + "x.jpg", {}, "IMG" + N1 + "x" + N1 + ".jpg"},
      {"IMG" + N1 + " (1) .jpg", {}, "IMG" + N1 + " (1) " + N1 + ".jpg"},
      {"IMG" + N1 + ".jpg", {"/s"}, N1.substr(1) + " IMG" + N1 + ".jpg"},
      {"IMGx" + N1.substr(1) + ".jpg", {}, "IMGx" + N1.substr(1) + N1 + ".jpg"},
  };
  for (const auto& C : Cases) {
    TTree T;
    const auto R = RunOnOneFile(T, C.Name, Photo, C.Options);
    // Only the " (1) " name contains parentheses; it is taken as a mask, so the new name and the
    // count are printed, while the other cases print nothing.
    EXPECT_EQ(R.Out, IsMask(C.Name) ? Lines(C.Expected + "\n       1 file(s) renamed.\n") : "") << C.Name;
    EXPECT_EQ(T.Entries(), std::vector<std::string>{C.Expected}) << C.Name;
  }
}

// A file with the same bytes already under the target name counts as the copy, so nothing is
// written.
TEST(ReRun, ExistingCopyOfTheSameFileIsNotCopiedAgain) {
  TTree T;
  const std::string Photo = PhotoWith({{DateTime, D1}});
  T.Put("IMG.jpg", Photo);
  T.Put("IMG" + N1 + ".jpg", Photo);
  auto R = T.Run({"/c", "IMG.jpg"});
  EXPECT_EQ(R.Out, Lines("File: IMG.jpg is already copied to IMG" + N1 + ".jpg\n"));
  EXPECT_EQ(T.Entries(), (std::vector<std::string>{"IMG" + N1 + ".jpg", "IMG.jpg"}));
  // Another file under that name is no copy: the next counter is used.
  T.Put("IMG" + N1 + ".jpg", PhotoWith({{DateTime, D1}}, "Other"));
  // After the bytes under the target name change, the copy goes to the next counter name without
  // any output.
  R = T.Run({"/c", "IMG.jpg"});
  EXPECT_EQ(R.Out, "");
  EXPECT_EQ(T.Read("IMG" + N1 + " (2) .jpg"), Photo);
}

// ---------------------------------------------------------------------------
// Going on past unreadable files

TEST(KeepGoing, ReportsEachUnreadableFileAndEndsWithStatus1) {
  TTree T;
  const std::string Photo = PhotoWith({{DateTime, D1}});
  T.Put("a.jpg", Photo);
  // Each file is cut short at a different point; the errors report where the data ended (offset 2
  // or 5).
  T.Put("b.jpg", std::string("\xFF\xD8", 2));             // ends inside the marker scan
  T.Put("c.jpg", std::string("\xFF\xD8\xFF\xE0\x00", 5)); // ends inside a segment length
  T.Put("d.jpg", Photo);
  // With -k, each bad file is reported and skipped, the good ones are still renamed, and the exit
  // status of 1 records the errors.
  const auto R = T.Run({"-k", "*.jpg"});
  EXPECT_EQ(R.Out, Lines("a" + N1 +
                         ".jpg\n"
                         "Error, passed over b.jpg: the file ends before offset 2\n"
                         "Error, passed over c.jpg: the file ends before offset 5\n"
                         "d" +
                         N1 +
                         ".jpg\n"
                         "       2 file(s) renamed.\n"));
  EXPECT_EQ(R.ExitStatus, 1);
  EXPECT_EQ(T.Entries(), (std::vector<std::string>{"a" + N1 + ".jpg", "b.jpg", "c.jpg", "d" + N1 + ".jpg"}));

  // Without -k the run ends at the first of them.
  TTree Again;
  Again.Put("a.jpg", Photo);
  Again.Put("b.jpg", std::string("\xFF\xD8", 2));
  Again.Put("c.jpg", Photo);
  // Without -k, the exception for b.jpg, shown with its absolute name, ends the run, so c.jpg
  // stays unrenamed although it is readable.
  const auto Stop = Again.Run({"*.jpg"});
  EXPECT_EQ(Stop.Out, Lines("a" + N1 + ".jpg\nException Exception in module snapstamp: " +
                            Again.Abs("b.jpg") + ": the file ends before offset 2.\nOut of bounds.\n"));
  EXPECT_EQ(Stop.ExitStatus, 1);
  EXPECT_EQ(Again.Entries(), (std::vector<std::string>{"a" + N1 + ".jpg", "b.jpg", "c.jpg"}));
}

TEST(KeepGoing, FileThatCannotBeOpenedGetsTheSystemsReason) {
  TTree T;
  // Where the platform offers no way to make an unopenable file, the name is empty and the test is
  // skipped.
  const platform::TUnopenableFile File(T.Path());
  if (File.Name().empty())
    GTEST_SKIP() << File.SkipReason();
  const auto R = T.Run({"--keep-going", File.Name()});
  const std::string Prefix = "Error, passed over ";
  // The line must start with the prefix, have text after its last ": ", and not be the generic
  // "Cannot open file" message, so the reason comes from the system.
  ASSERT_EQ(R.Out.rfind(Prefix, 0), 0U) << R.Out;
  const std::string Line = R.Out.substr(0, R.Out.find('\n'));
  const size_t Colon = Line.rfind(": ");
  ASSERT_NE(Colon, std::string::npos) << Line;
  EXPECT_GT(Line.size(), Colon + 2) << "no reason: " << Line;
  EXPECT_EQ(Line.find("Cannot open file"), std::string::npos) << Line;
  EXPECT_EQ(R.ExitStatus, 1);
}

} // namespace
