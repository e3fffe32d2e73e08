// SPDX-License-Identifier: MIT
// Names people choose: a pattern for the new name, a clock shift, dates
// from file names, and stamps replaced rather than added to.
#include "AppTestTree.h"
#include "ExifFixture.h"
#include "Platform.h"
#include "app/CaptureTime.h"
#include "app/NameTemplate.h"
#include "app/Settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using apptest::TTree;
using platform::Lines;
using platform::Shown;

// Gives "none" when no time is found, otherwise the name form, e.g. "2021-06-01 10-00-00".
std::string Named(const std::optional<app::TCaptureTime>& T) { return T ? app::DateForName(*T) : "none"; }

// "+1:00" and "01:00" mean the same. 2024 has a 29 February and 2023 does not. 31 January 2021
// plus 30 days is 2 March. 1 January 2000 minus 1 day and 1 second is 30 December 1999, 23:59:59.
TEST(Shift, RollsOverDaysMonthsAndYears) {
  const struct {
    const char* From;
    const char* Shift;
    const char* To;
  } Cases[] = {
      {"2021:12:31 23:30:00", "+1:00", "2022-01-01 00-30-00"},
      {"2021:12:31 23:30:00", "01:00", "2022-01-01 00-30-00"},
      {"2024:03:01 00:10:00", "-0:20", "2024-02-29 23-50-00"},
      {"2023:03:01 00:10:00", "-00:20:30", "2023-02-28 23-49-30"},
      {"2021:01:31 08:00:00", "+30 00:00", "2021-03-02 08-00-00"},
      {"2000:01:01 00:00:00", "-1 00:00:01", "1999-12-30 23-59-59"},
  };
  for (const auto& C : Cases) {
    const std::optional<int64_t> Seconds = app::ParseShift(C.Shift);
    ASSERT_TRUE(Seconds) << C.Shift;
    EXPECT_EQ(Named(app::TCaptureTime::FromTag(C.From)->Shifted(*Seconds)), C.To) << C.From << " " << C.Shift;
  }
  // Refused forms: missing minutes, three-digit hours, a value of 60, text before the sign, a
  // trailing space, a space after the sign, and four fields.
  for (const char* Bad :
       {"", "1", "1:0", "123:00", "1:60", "1:00:60", "x1:00", "1 1:00 ", "+ 1:00", "1:00:00:00"})
    EXPECT_FALSE(app::ParseShift(Bad)) << Bad;
  // A value in another form has no fields to shift.
  EXPECT_FALSE(app::TCaptureTime::FromTag("2001/10/05")->Shifted(60));
}

// With false, only a name holding a time counts. With true, a date alone gives midnight. So
// "20210601_250000", whose hour is impossible, still gives its date, while an impossible month
// gives nothing either way.
TEST(FileNameDate, CommonFormsOfPhonesAndMessengers) {
  const struct {
    const char* Base;
    const char* WithTime;
    const char* DateAlone;
  } Cases[] = {
      {"Screenshot_20210601-100000", "2021-06-01 10-00-00", "2021-06-01 10-00-00"},
      {"IMG_20210601_100000", "2021-06-01 10-00-00", "2021-06-01 10-00-00"},
      {"PXL_20210601_100000123", "2021-06-01 10-00-00", "2021-06-01 10-00-00"},
      {"2021-06-01 10.00.00", "2021-06-01 10-00-00", "2021-06-01 10-00-00"},
      {"photo 2021-06-01-10-00-00", "2021-06-01 10-00-00", "2021-06-01 10-00-00"},
      {"IMG-20210601-WA0001", "none", "2021-06-01 00-00-00"},
      {"VID_2021-06-01", "none", "2021-06-01 00-00-00"},
      {"DSC_0001", "none", "none"},
      {"x120210601_100000", "none", "none"}, // part of a longer number
      {"20211301_100000", "none", "none"},   // no thirteenth month
      {"20210601_250000", "none", "2021-06-01 00-00-00"},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(Named(app::TCaptureTime::FromFileName(C.Base, false)), C.WithTime) << C.Base;
    EXPECT_EQ(Named(app::TCaptureTime::FromFileName(C.Base, true)), C.DateAlone) << C.Base;
  }
}

// ParsePattern gives no tokens for a refused pattern and fills Why with the text that follows
// "can't name files:" in the error message.
TEST(Format, RefusesPatternsThatCannotNameAFile) {
  const struct {
    const char* Pattern;
    const char* Why;
  } Cases[] = {
      {"%Y/%m", "it holds a path separator"}, {"photo", "it holds no date field"},
      {"%n_%f", "it holds no date field"},    {"%Y%q", "it holds the unknown field '%q'"},
      {"%Y%", "it ends in a lone '%'"},
  };
  for (const auto& C : Cases) {
    std::string Why;
    EXPECT_FALSE(app::TNameTemplate::ParsePattern(C.Pattern, Why)) << C.Pattern;
    EXPECT_EQ(Why, C.Why) << C.Pattern;
  }
}

// A name matched against a pattern: whether an earlier run named it for a
// date, and the name part to keep when its stamp is replaced.
class NameMatch : public testing::Test {
protected:
  // Layout changes the global app::Settings, so each test resets it to defaults on the way out.
  ~NameMatch() override { app::ResetSettings(""); }

  // Dereferences the parse result, so only patterns that ParsePattern accepts may be passed here.
  static app::TNameTemplate Layout(const char* Pattern, const char* Tag = "") {
    app::ResetSettings("");
    std::string Why;
    app::Settings.FormatTokens = *app::TNameTemplate::ParsePattern(Pattern, Why);
    app::Settings.Tag = Tag;
    return app::TNameTemplate::FromSettings();
  }
  // The brackets set an empty name part, "[]", apart from no match, "none".
  static std::string Unstamped(const char* Pattern, const std::string& Base, const char* Tag = "") {
    const std::optional<std::string> Own = Layout(Pattern, Tag).Unstamped(Base);
    return Own ? "[" + *Own + "]" : "none";
  }
};

// Where several splits fit, each "%n" takes the shortest that lets the rest
// match, the first one first; the name part is what the first one took.
TEST_F(NameMatch, UnstampedKeepsTheNamePartItMatched) {
  // "%n-%n-%Y" on "a-b-c-2021": the first %n takes the shortest part, "a", and the second takes
  // "b-c". "%n %Y" on "2021 2021": %n grows until the rest is " 2021", so it takes "2021". A
  // trailing counter " (2) " is allowed; " (1) " and " (999) " are not. "x_1200" fails because
  // %H%M%S needs six digits.
  const struct {
    const char* Pattern;
    const char* Base;
    const char* Own; // "[name part]", or none
    const char* Tag = "";
  } Cases[] = {
      {"%n_%Y%m%d", "IMG_1_20210601", "[IMG_1]"},
      {"%n_%Y%m%d", "IMG_1_20210601 (2) ", "[IMG_1]"},
      {"%n_%Y%m%d", "IMG_1_2021060", "none"},
      {"%n_%Y%m%d", "IMG_1_2021x601", "none"},
      {"%n-%n-%Y", "a-b-c-2021", "[a]"},
      {"%n%n%Y", "ab2021", "[]"},
      {"%Y%n", "2021x", "[x]"},
      {"%Y%n%n", "2021", "[]"},
      {"%n %Y", "2021 2021", "[2021]"},
      {"%n %Y", "a 2021 b 2021", "[a 2021 b]"},
      {"%n.%f%Y", "a.1.22021", "[a.1]"},
      {"%Y%f%n", "20211234abc", "[1234abc]"},
      {"%f%n%Y", "12x2021", "[12x]"},
      {"%n-%t-%Y", "IMG-Rome-2021", "[IMG]", "Rome"},
      {"%n-%t-%Y", "IMG-Paris-2021", "none", "Rome"},
      {"%n-%t-%Y", "IMG--2021", "[IMG]"},
      {"%n_%H%M%S", "x_1200", "none"},
      {"%n%Y", "IMG 2021 (2) ", "[IMG ]"},
      {"%n%Y", "2021 (1) ", "none"},   // no counter 1 is written
      {"%n%Y", "2021 (999) ", "none"}, // nor one past the last
      {"%n (%Y) ", "a (2021) ", "[a]"},
      {"%n (%Y) ", "a (2021)  (2) ", "[a]"},
      {"%Y%m%d", "20210601", "[]"},
      {"%Y%m%d", "2021061", "none"},
      {"%Y%%%n", "2021%x", "[x]"},
      {"%n%Y%n", "2021", "[]"},
      {"%n%Y%n", "x20212022y", "[x]"},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(Unstamped(C.Pattern, C.Base, C.Tag), C.Own) << C.Pattern << " on '" << C.Base << "'";
}

// With a date the fields and subseconds must be that date's.
TEST_F(NameMatch, CarriesOnlyTheDateItWasNamedFor) {
  // Date carries SubSeconds "5", so "%f" must read exactly "5", and "55" fails. "0106" fails
  // because it reads as month 01, day 06.
  app::TCaptureTime Date = *app::TCaptureTime::FromTag("2021:06:01 10:00:00");
  Date.SubSeconds = "5";
  const struct {
    const char* Pattern;
    const char* Base;
    bool Carries;
  } Cases[] = {
      {"%n_%Y%m%d", "IMG_20210601", true},   {"%n_%Y%m%d", "IMG_20210602", false},
      {"%n_%Y%m%d", "_20210601 (3) ", true}, {"%H%M%S.%f", "100000.5", true},
      {"%H%M%S.%f", "100000.55", false},     {"%n%n%Y%n", "x2021y", true},
      {"%n%m%n%d%n", "0601", true},          {"%n%m%n%d%n", "06-01", true},
      {"%n%m%n%d%n", "0106", false},         {"%Y%n%Y", "20212021 (2) ", true},
      {"%Y%n%Y", "2021 (2) 2021", true},     {"%Y%n%Y", "2021", false},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(Layout(C.Pattern).Carries({C.Base, ""}, Date), C.Carries)
        << C.Pattern << " on '" << C.Base << "'";
}

// Many runs on a long name: trying every split of them would take hours.
TEST_F(NameMatch, ManyNameFieldsOnALongNameAnswer) {
  // 24 fields of %n on a 60-character name. "X202" gives too few digits for %Y, and a name without
  // "X" cannot match. "X2021" matches, with every %n empty.
  std::string Runs;
  for (int32_t I = 0; I < 24; ++I)
    Runs += "%n";
  const std::string Pattern = Runs + "X%Y";
  const std::string Long(60, 'a');
  EXPECT_EQ(Unstamped(Pattern.c_str(), Long), "none");
  EXPECT_EQ(Unstamped(Pattern.c_str(), Long + "X202"), "none");
  EXPECT_EQ(Unstamped(Pattern.c_str(), Long + " (7) "), "none");
  EXPECT_EQ(Unstamped(Pattern.c_str(), Long + "X2021"), "[]");
  EXPECT_EQ(Unstamped(("b" + Runs + "X%Y").c_str(), "b" + Long + "X2021 (2) "), "[]");
  // Digit runs without a date too.
  std::string DigitRuns;
  for (int32_t I = 0; I < 24; ++I)
    DigitRuns += "%f%n";
  EXPECT_EQ(Unstamped((DigitRuns + "X%Y").c_str(), std::string(60, '1')), "none");
  const app::TCaptureTime Date = *app::TCaptureTime::FromTag("2021:06:01 10:00:00");
  EXPECT_FALSE(Layout(Pattern.c_str()).Carries({Long + "X2022", ""}, Date));
  EXPECT_TRUE(Layout(Pattern.c_str()).Carries({Long + "X2021", ""}, Date));
}

// A photo whose IFD0 holds DateTime and whose Exif directory holds the
// capture time with its subseconds.
std::string Photo(const std::string& DateTime, const std::string& Original = "",
                  const std::string& SubSec = "") {
  // Tags are written only for non-empty values. Photo(x) therefore has a DateTime and no capture
  // time, and no subseconds unless SubSec is given.
  fixture::TTiff Tiff(fixture::TOrder::MM);
  const int Exif = Tiff.AddDirectory();
  Tiff.Ascii(0, 0x0132, DateTime);
  Tiff.Pointer(0, fixture::ExifPointer, Exif);
  if (!Original.empty())
    Tiff.Ascii(Exif, 0x9003, Original);
  if (!SubSec.empty())
    Tiff.Ascii(Exif, 0x9291, SubSec);
  return fixture::Jpeg(Tiff.Bytes());
}

// After is the whole sorted list of entries after the run, with directories ending in "/".
struct TCase {
  const char* Label;
  std::map<std::string, std::string> Files;
  std::vector<std::string> Args;
  std::string Out;
  std::vector<std::string> After;
};

// Errors from argument checking start with "snapstamp:" and go through Lines. Other output goes
// through Shown.
void Check(const TCase& C) {
  TTree T;
  for (const auto& [Name, Bytes] : C.Files)
    T.Put(Name, Bytes);
  const auto R = T.Run(C.Args);
  EXPECT_EQ(R.Out, C.Out.starts_with("snapstamp:") ? Lines(C.Out) : Shown(C.Out)) << C.Label;
  EXPECT_EQ(T.Entries(), C.After) << C.Label;
  // A second run of the same command finds every file named.
  if (R.ExitStatus == 0 && C.Out.find(" renamed.") != std::string::npos) {
    const auto Again = T.Run(C.Args);
    EXPECT_EQ(T.Entries(), C.After) << C.Label << ", again:\n" << Again.Out;
    EXPECT_NE(Again.Out.find("       0 file(s) renamed."), std::string::npos) << C.Label << "\n" << Again.Out;
  }
}

const std::string A = Photo("2021:06:01 10:00:00");

// counter: two photos with the same date make the same name, and the second gets " (2) " before
// the extension. subseconds: -o takes the capture time, and %f fills in each file's subseconds, 95
// and 18. refused: the pattern is rejected and a.jpg is left as it was.
TEST(Format, NamesByPattern) {
  const TCase Cases[] = {
      {"date_and_time",
       {{"a.jpg", A}},
       {"--format=%Y%m%d_%H%M%S", "*.jpg"},
       "20210601_100000.jpg\n       1 file(s) renamed.\n",
       {"20210601_100000.jpg"}},
      {"own_name_and_tag",
       {{"IMG_1.jpg", A}},
       {"-t", "Rome", "--format=%n-%t-%Y", "*.jpg"},
       "IMG_1-Rome-2021.jpg\n       1 file(s) renamed.\n",
       {"IMG_1-Rome-2021.jpg"}},
      {"percent",
       {{"a.jpg", A}},
       {"--format=%Y%%%m", "*.jpg"},
       "2021%06.jpg\n       1 file(s) renamed.\n",
       {"2021%06.jpg"}},
      // The counter comes only when a name is taken, at the end.
      {"counter",
       {{"a.jpg", A}, {"b.jpg", A}},
       {"--format=%Y-%m-%d", "*.jpg"},
       "2021-06-01.jpg\n2021-06-01 (2) .jpg\n       2 file(s) renamed.\n",
       {"2021-06-01 (2) .jpg", "2021-06-01.jpg"}},
      // Subseconds order a burst.
      {"subseconds",
       {{"a.jpg", Photo("2021:06:01 10:00:00", "2021:06:01 10:00:00", "95")},
        {"b.jpg", Photo("2021:06:01 10:00:00", "2021:06:01 10:00:00", "18")}},
       {"-o", "--format=%H%M%S.%f", "*.jpg"},
       "100000.95.jpg\n100000.18.jpg\n       2 file(s) renamed.\n",
       {"100000.18.jpg", "100000.95.jpg"}},
      {"odd_date_cannot_fill_it",
       {{"a.jpg", Photo("2021/06/01")}},
       {"--format=%Y", "*.jpg"},
       "File: a.jpg doesn't have any date information\n       0 file(s) renamed.\n",
       {"a.jpg"}},
      {"refused",
       {{"a.jpg", A}},
       {"--format=%Y/%m", "*.jpg"},
       "snapstamp: format '%Y/%m' can't name files: it holds a path separator\n"
       "Try 'snapstamp --help' for more information.\n",
       {"a.jpg"}},
  };
  for (const TCase& C : Cases)
    Check(C);
}

// 2021-01-01 00:30 minus one hour is 2020-12-31 23:30. 2021-02-28 23:00 plus one day and one hour
// is 2021-03-02 00:00, since 2021 has no 29 February.
TEST(Shift, FixesACameraClock) {
  const TCase Cases[] = {
      {"an_hour_back",
       {{"IMG.jpg", Photo("2021:01:01 00:30:00")}},
       {"--shift=-1:00", "*.jpg"},
       "IMG 2020-12-31 23-30-00.jpg\n       1 file(s) renamed.\n",
       {"IMG 2020-12-31 23-30-00.jpg"}},
      {"with_a_pattern",
       {{"IMG.jpg", Photo("2021:02:28 23:00:00")}},
       {"--shift=+1 01:00", "--format=%Y%m%d_%H%M", "*.jpg"},
       "20210302_0000.jpg\n       1 file(s) renamed.\n",
       {"20210302_0000.jpg"}},
      {"refused",
       {{"IMG.jpg", A}},
       {"--shift=1h", "*.jpg"},
       "snapstamp: shift '1h' is not [+|-][DAYS ]HH:MM[:SS]\nTry 'snapstamp --help' for more information.\n",
       {"IMG.jpg"}},
  };
  for (const TCase& C : Cases)
    Check(C);
}

// "snapstamp" then "snapstamp -o" leaves one date, the capture time.
TEST(Restamp, AnotherDateWhereTheRunPutsItsDateIsReplaced) {
  // The second file does not match "IMG_*", so only the last run touches it. There, with /s, its
  // old stamp and counter are replaced, leaving "2008-05-30 15-56-01 DSC.JPG".
  TTree T;
  T.Put("IMG_0101.JPG", Photo("2008:07:31 10:38:11", "2008:05:30 15:56:01"));
  T.Put("2008-07-31 10-38-11 (2)  DSC.JPG", Photo("2008:07:31 10:38:11", "2008:05:30 15:56:01"));
  EXPECT_EQ(T.Run({"IMG_*"}).Out, Shown("IMG_0101 2008-07-31 10-38-11.JPG\n       1 file(s) renamed.\n"));
  EXPECT_EQ(T.Run({"-o", "IMG_*"}).Out,
            Shown("IMG_0101 2008-05-30 15-56-01.JPG\n       1 file(s) renamed.\n"));
  EXPECT_EQ(T.Run({"-o", "/s", "2008*"}).Out,
            Shown("2008-05-30 15-56-01 DSC.JPG\n       1 file(s) renamed.\n"));
  EXPECT_EQ(T.Entries(),
            (std::vector<std::string>{"2008-05-30 15-56-01 DSC.JPG", "IMG_0101 2008-05-30 15-56-01.JPG"}));
}

TEST(FileNameDate, NamesFilesWithoutExifOnlyWhenAsked) {
  // NoExif holds no image information, so without a file-name source in --date the file is
  // reported and left alone.
  const std::string NoExif = std::string("\xFF\xD8\xFF\xD9", 4);
  const TCase Cases[] = {
      {"asked",
       {{"Screenshot_20210601-100000.jpg", NoExif}},
       {"--date=DateTime,FileName", "*.jpg"},
       "Screenshot_20210601-100000 2021-06-01 10-00-00.jpg\n       1 file(s) renamed.\n",
       {"Screenshot_20210601-100000 2021-06-01 10-00-00.jpg"}},
      {"not_asked",
       {{"Screenshot_20210601-100000.jpg", NoExif}},
       {"*.jpg"},
       "File: Screenshot_20210601-100000.jpg doesn't contain any image information.\n       0 file(s) "
       "renamed.\n",
       {"Screenshot_20210601-100000.jpg"}},
      {"date_alone",
       {{"IMG-20210601-WA0001.jpg", NoExif}},
       {"--date=FileNameDate", "--format=%Y%m%d_%H%M%S", "*.jpg"},
       "20210601_000000.jpg\n       1 file(s) renamed.\n",
       {"20210601_000000.jpg"}},
      // The Exif date comes first when it is named first.
      {"exif_first",
       {{"IMG_20210601_100000.jpg", Photo("2022:02:02 02:02:02")}},
       {"--date=DateTime,FileName", "--format=%Y", "*.jpg"},
       "2022.jpg\n       1 file(s) renamed.\n",
       {"2022.jpg"}},
  };
  for (const TCase& C : Cases)
    Check(C);
}

namespace into {

const std::string P = Photo("2021:06:01 10:00:00");
const std::string Q = Photo("2020:12:24 18:00:00");

// The preview foresees the real run: "OLD -> NEW" shows as NEW.
std::string AsRealRun(const std::string& Preview) {
  // Splits the preview into lines and drops any '\r'. "OLD -> NEW" becomes NEW and keeps a
  // two-space indent, so "  a -> b" gives "  b". A summary with "would be" is cut at that point
  // and given " copied." or " renamed.".
  std::string R;
  for (size_t At = 0; At < Preview.size();) {
    const size_t End = Preview.find('\n', At);
    std::string Line = Preview.substr(At, End - At);
    At = End + 1;
    if (!Line.empty() && Line.back() == '\r')
      Line.pop_back();
    if (const size_t Arrow = Line.find(" -> "); Arrow != std::string::npos)
      Line = (Line.starts_with("  ") ? "  " : "") + Line.substr(Arrow + 4);
    if (const size_t Would = Line.find(" would be "); Would != std::string::npos)
      Line = Line.substr(0, Would) + (Line.find("copied") != std::string::npos ? " copied." : " renamed.");
    R += Line + "\n";
  }
  return R;
}

// The .xmp file with the same name part moves with its photo and takes the same new name. In
// taken_there, the existing "other" file stays, and the moved photo gets the counter " (2) ".
TEST(Into, MovesAndCopiesShotsIntoDateFolders) {
  const TCase Cases[] = {
      {"rename",
       {{"IMG_1.jpg", P}, {"IMG_1.xmp", "x"}, {"b.jpg", Q}},
       {"--into=lib/%Y/%m", "*.jpg"},
       "lib/2020/12/b 2020-12-24 18-00-00.jpg\nlib/2021/06/IMG_1 2021-06-01 10-00-00.jpg\n       2 file(s) "
       "renamed.\n",
       {"lib/", "lib/2020/", "lib/2020/12/", "lib/2020/12/b 2020-12-24 18-00-00.jpg", "lib/2021/",
        "lib/2021/06/", "lib/2021/06/IMG_1 2021-06-01 10-00-00.jpg",
        "lib/2021/06/IMG_1 2021-06-01 10-00-00.xmp"}},
      // A name taken in the target gets a counter; nothing there is replaced.
      {"taken_there",
       {{"IMG_1.jpg", P}, {"lib/IMG_1 2021-06-01 10-00-00.jpg", "other"}},
       {"--into=lib", "--format=%n %Y-%m-%d %H-%M-%S", "IMG_1.jpg"},
       "",
       {"lib/", "lib/IMG_1 2021-06-01 10-00-00 (2) .jpg", "lib/IMG_1 2021-06-01 10-00-00.jpg"}},
      {"refused",
       {{"IMG_1.jpg", P}},
       {"--into=lib/%n", "*.jpg"},
       "snapstamp: folder 'lib/%n' can't take files: a folder takes only the date fields %Y %m %d %H %M %S "
       "and "
       "%%\nTry 'snapstamp --help' for more information.\n",
       {"IMG_1.jpg"}},
  };
  for (const TCase& C : Cases)
    Check(C);
}

// Off a card: copies into the library; a second run finds them there.
TEST(Into, CopiesOffACardOnceAndThePreviewForeseesIt) {
  // -C makes "card" the start directory, so "../lib/%Y" puts the library beside it. The preview is
  // the same command with "-n" in front, and the verbose real run must print what the preview
  // foresaw.
  TTree T;
  T.Put("card/IMG_1.JPG", P);
  T.Put("card/IMG_1.xmp", "x");
  T.Put("card/IMG_2.JPG", Q);
  const std::vector<std::string> Args = {"-C", "card", "-c", "--into=../lib/%Y", "*"};
  std::vector<std::string> Preview = Args;
  Preview.insert(Preview.begin(), "-n");
  const auto Foreseen = T.Run(Preview);
  const auto Real = T.RunVerbose(Args);
  EXPECT_EQ(Real.Out, Lines(AsRealRun(Foreseen.Out))) << Foreseen.Out;
  EXPECT_EQ(T.Read("lib/2021/IMG_1 2021-06-01 10-00-00.JPG"), P);
  EXPECT_EQ(T.Read("lib/2021/IMG_1 2021-06-01 10-00-00.xmp"), "x");
  EXPECT_EQ(T.Read("lib/2020/IMG_2 2020-12-24 18-00-00.JPG"), Q);
  const auto Entries = T.Entries();
  // The second run must report the files as already copied and change no entry.
  const auto Again = T.Run(Args);
  EXPECT_NE(Again.Out.find("is already copied to"), std::string::npos) << Again.Out;
  EXPECT_EQ(T.Entries(), Entries);
}

// A run into date folders is undone like any other: the files go back
// where they were, and nothing else changes.
TEST(Into, UndoBringsTheShotsBack) {
  TTree T;
  T.Put("IMG_1.jpg", P);
  T.Put("IMG_1.xmp", "x");
  T.Put("b.jpg", Q);
  const auto Before = T.Entries();
  ASSERT_EQ(T.Run({"--into=lib/%Y/%m", "*.jpg"}).ExitStatus, 0);
  ASSERT_NE(T.Entries(), Before);
  const auto Undo = T.Run({"--undo"});
  EXPECT_EQ(Undo.ExitStatus, 0) << Undo.Out;
  std::vector<std::string> After = T.Entries();
  // Everything under "lib/" is left out of the comparison. The other entries must be exactly those
  // from before the run.
  std::erase_if(After, [](const std::string& E) { return E.starts_with("lib/"); });
  EXPECT_EQ(After, Before) << Undo.Out;
  EXPECT_EQ(T.Read("IMG_1.jpg"), P);
  EXPECT_EQ(T.Read("IMG_1.xmp"), "x");
}

} // namespace into

} // namespace
