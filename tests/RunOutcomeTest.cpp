// SPDX-License-Identifier: MIT
// What a command line prints, its exit status and what it leaves on disk:
// option values that must not swallow the next word, tags that must not
// lead into another folder, the tags "--date" takes, an exit status that
// tells the truth, a preview that foresees what fails, and "-C".
#include "AppTestTree.h"
#include "ExifFixture.h"
#include "Platform.h"
#include "ScratchState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

using apptest::TTree;
using platform::Shown;
namespace fs = std::filesystem;

// The name part the program adds for Photo's date: "2001:10:05 12:34:56" becomes a leading space,
// dashes in the date and dashes in the time, so IMG.JPG is expected to turn into "IMG 2001-10-05
// 12-34-56.JPG".
const std::string D = " 2001-10-05 12-34-56";
// The same suffix for Import's date, carried by both files under Imports.
const std::string D2 = " 2002-02-02 02-02-02";
const std::string Photo = fixture::JpegWithDateTime("2001:10:05 12:34:56");
const std::string Import = fixture::JpegWithDateTime("2002:02:02 02:02:02");
// The cases below expect the program to find no date information in this file.
const std::string NoDate = fixture::JpegWithAsciiTags({{0x010F, "Canon"}});
// Used as a tag to make a new name that is longer than the file system allows. The 300 characters
// are followed by D and the extension.
const std::string Long(300, 'x');
// The tail of a dry run's summary. The count comes before it, padded with blanks as in "       1".
const std::string Preview = " file(s) would be renamed (dry run: nothing was changed).\n";

// The two-line text of a refused command line: the program's name, the message, then the hint to
// ask for help.
std::string Refused(const std::string& Message) {
  return "snapstamp: " + Message + "\nTry 'snapstamp --help' for more information.\n";
}

// The tree every case starts from.
void Build(const TTree& T) {
  // IMG.JPG is renamed by most cases. done holds a file already named after its date. nodate holds
  // a file without a date, and Imports holds two dated files, one of them a level deeper.
  T.Put("IMG.JPG", Photo);
  T.Put("done/IMG" + D + ".JPG", Photo);
  T.Put("nodate/x.jpg", NoDate);
  T.Put("Imports/a.jpg", Import);
  T.Put("Imports/sub/b.jpg", Import);
}

// One command line and everything it must produce: output, exit status and the tree it leaves
// behind.
struct TCase {
  // Printed by PrintTo, so it becomes the test's name and must keep to the letters, digits and
  // underscores gtest allows there.
  const char* Label;
  std::vector<std::string> Args;
  std::string Out; // with "/" and "\n"
  // The exit status the run must end with.
  int Status;
  // Entries that replace the tree's in the end, old name to new name; empty:
  // nothing changes.
  std::vector<std::pair<std::string, std::string>> Moved = {};
  bool Copied = false; // Moved holds copies: the old names stay
};
// Lets PrintToStringParamName name each instance after its Label.
void PrintTo(const TCase& C, std::ostream* Os) { *Os << C.Label; }

class RunOutcome : public testing::TestWithParam<TCase> {};

// Each case builds a fresh tree, runs the program in it and checks three things: the output, the
// status, and the entries together with their contents.
TEST_P(RunOutcome, PrintsExitsAndLeavesAsExpected) {
  const TCase& C = GetParam();
  TTree T;
  Build(T);
  // The expected entries start from the tree as built and then have each move applied to them.
  // Each Old must name an entry that Build made.
  std::vector<std::string> Expected = T.Entries();
  for (const auto& [Old, New] : C.Moved) {
    if (!C.Copied)
      Expected.erase(std::find(Expected.begin(), Expected.end(), Old));
    Expected.push_back(New);
  }
  // Sorted into the order in which the comparison below expects T.Entries().
  std::sort(Expected.begin(), Expected.end());
  const auto R = T.Run(C.Args);
  // A refusal quotes what was typed, byte for byte.
  const bool Typed = C.Out.starts_with("snapstamp: ") || C.Out.starts_with("Error, tag");
  EXPECT_EQ(R.Out, Typed ? platform::Lines(C.Out) : Shown(C.Out));
  EXPECT_EQ(R.ExitStatus, C.Status);
  EXPECT_EQ(T.Entries(), Expected);
  // Each new name must hold the bytes of the file it came from. Anything under Imports came from
  // Import, and everything else came from Photo.
  for (const auto& [Old, New] : C.Moved)
    EXPECT_EQ(T.Read(New), Old.starts_with("Imports") ? Import : Photo) << New;
}

// 1. A value is never empty, never an option, never the only file name.
INSTANTIATE_TEST_SUITE_P(
    OptionValues, RunOutcome,
    testing::Values(
        TCase{"empty_tag_before_an_option",
              {"-t", "", "-o", "*.jpg"},
              Refused("option '-t' needs a non-empty value"),
              1},
        TCase{"empty_tag_in_a_preview",
              {"-n", "-t", "", "IMG.JPG"},
              Refused("option '-t' needs a non-empty value"),
              1},
        TCase{"empty_long_tag", {"--tag=", "IMG.JPG"}, Refused("option '--tag' needs a non-empty value"), 1},
        TCase{"empty_date_as_next_word",
              {"--date", "", "IMG.JPG"},
              Refused("option '--date' needs a non-empty value"),
              1},
        TCase{"empty_folder", {"-C", "", "IMG.JPG"}, Refused("option '-C' needs a non-empty value"), 1},
        TCase{"value_missing_at_the_end", {"IMG.JPG", "--tag"}, Refused("option '--tag' needs a value"), 1},
        TCase{"dash_option_as_value",
              {"-t", "-o", "IMG.JPG"},
              Refused("option '-t' needs a value, not the option '-o'"),
              1},
        TCase{"slash_word_as_value",
              {"-t", "/c", "IMG.JPG"},
              Refused("option '-t' needs a value, not the option '/c'"),
              1},
        TCase{"value_takes_the_only_file",
              {"-t", "IMG.JPG"},
              Refused("option '-t' took 'IMG.JPG' as its value, and no file is left"),
              1},
        TCase{"folder_takes_the_only_file",
              {"--directory", "Imports"},
              Refused("option '--directory' took 'Imports' as its value, and no file is left"),
              1},
        // Elsewhere an empty argument names nothing, as it always did.
        TCase{"empty_arguments_elsewhere_are_dropped",
              {"", "-n", "", "IMG.JPG", ""},
              "IMG.JPG -> IMG" + D + ".JPG\n       1" + Preview,
              0}),
    testing::PrintToStringParamName());

// 2. A tag never leads into another folder, in either spelling.
std::vector<TCase> TagCases() {
  // Built in a function so that cases only one platform has can be added at run time.
  std::vector<TCase> Cases = {
      {"tag_leading_up",
       {"-t", "../up", "IMG.JPG"},
       Refused("option '-t': tag '../up' holds a path separator"),
       1},
      {"long_tag_into_a_subfolder",
       {"--tag=x/y", "*.jpg"},
       Refused("option '--tag': tag 'x/y' holds a path separator"),
       1},
      {"slash_tag_leading_up", {"/t:../up", "IMG.JPG"}, "Error, tag can't hold a path separator\n\n", 1},
      {"slash_tag_in_a_mask_run", {"/c", "/t:x/y", "*.jpg"}, "Error, tag can't hold a path separator\n\n", 1},
  };
  // On Windows a backslash also separates folders, and the drive colon in "c:d" does too.
  if (platform::Windows) {
    Cases.push_back({"backslash_tag",
                     {"-t", "a\\b", "IMG.JPG"},
                     Refused("option '-t': tag 'a\\b' holds a path separator"),
                     1});
    Cases.push_back({"drive_tag", {"/t:c:d", "IMG.JPG"}, "Error, tag can't hold a path separator\n\n", 1});
  }
  return Cases;
}
// ValuesIn copies the vector, so the Windows cases exist only in a Windows build.
INSTANTIATE_TEST_SUITE_P(Tags, RunOutcome, testing::ValuesIn(TagCases()), testing::PrintToStringParamName());

// 3. "--date" takes the tags that hold a date and time, and no other.
const std::string DateList =
    "'--date' takes DateTime, DateTimeOriginal, DateTimeDigitized, FileName, FileNameDate";
// Every tag in the list is checked. "DateTime,GPSTimeStamp" fails on its second tag, and a numeric
// name is refused like any other. Names are matched in any letter case. A single file that is
// renamed prints nothing, unlike a mask run, which ends with a summary.
INSTANTIATE_TEST_SUITE_P(DateTags, RunOutcome,
                         testing::Values(TCase{"model",
                                               {"--date=Model", "IMG.JPG"},
                                               Refused("tag 'Model' holds no date and time; " + DateList),
                                               1},
                                         TCase{"gps_time_after_a_date_tag",
                                               {"--date=DateTime,GPSTimeStamp", "IMG.JPG"},
                                               Refused("tag 'GPSTimeStamp' holds no date and time; " +
                                                       DateList),
                                               1},
                                         TCase{"unknown_number",
                                               {"--date", "Tag 9003", "IMG.JPG"},
                                               Refused("tag 'Tag 9003' holds no date and time; " + DateList),
                                               1},
                                         TCase{"date_tag_in_any_case",
                                               {"--date=datetimeoriginal,DATETIME", "IMG.JPG"},
                                               "",
                                               0,
                                               {{"IMG.JPG", "IMG" + D + ".JPG"}}}),
                         testing::PrintToStringParamName());

// 4 to 6. A failure ends the run with status 1 after its summary; a file
// found and left alone is no failure, and is found.
INSTANTIATE_TEST_SUITE_P(
    ExitStatus, RunOutcome,
    testing::Values(TCase{"already_named_is_found",
                          {"-C", "done", "*.jpg"},
                          "File: IMG" + D +
                              ".JPG is already named after its date\n       0 file(s) renamed.\n",
                          0},
                    TCase{"no_date_is_found_and_no_failure",
                          {"-C", "nodate", "/c", "*.jpg"},
                          "File: x.jpg doesn't have any date information\n       0 file(s) copied.\n",
                          0},
                    TCase{"nothing_matched",
                          {"*.gif"},
                          "The system cannot find the file specified.\n       0 file(s) renamed.\n",
                          0},
                    TCase{"nothing_matched_in_a_preview",
                          {"-n", "*.gif"},
                          "The system cannot find the file specified.\n       0" + Preview,
                          0}),
    testing::PrintToStringParamName());

// 7. "-C" works from another folder; the slash-word command lines do not change.
INSTANTIATE_TEST_SUITE_P(
    Directory, RunOutcome,
    testing::Values(
        TCase{"mask",
              {"-C", "Imports", "*.jpg"},
              "a" + D2 + ".jpg\n       1 file(s) renamed.\n",
              0,
              {{"Imports/a.jpg", "Imports/a" + D2 + ".jpg"}}},
        TCase{"recursive_copy",
              {"--directory=Imports", "-r", "/c", "*.jpg"},
              "a" + D2 + ".jpg\nsub/b" + D2 + ".jpg\n       2 file(s) copied.\n",
              0,
              {{"Imports/a.jpg", "Imports/a" + D2 + ".jpg"},
               {"Imports/sub/b.jpg", "Imports/sub/b" + D2 + ".jpg"}},
              true},
        TCase{
            "single_file", {"-C", "Imports", "a.jpg"}, "", 0, {{"Imports/a.jpg", "Imports/a" + D2 + ".jpg"}}},
        TCase{"names_relative_to_the_folder",
              {"-C", "Imports", "-n", platform::Path("../IMG.JPG")},
              "../IMG.JPG -> ../IMG" + D + ".JPG\n       1" + Preview,
              0},
        TCase{"one_after_another",
              {"-C", "Imports", "-C", "sub", "*.jpg"},
              "b" + D2 + ".jpg\n       1 file(s) renamed.\n",
              0,
              {{"Imports/sub/b.jpg", "Imports/sub/b" + D2 + ".jpg"}}},
        TCase{"missing_folder",
              {"-C", "missing", "*.jpg"},
              Refused("can't change to folder missing: " + platform::NoSuchFileText()),
              2},
        TCase{"a_folder_is_no_file", {"Imports"}, "Error, file wasn't found\n\n", 2},
        TCase{"a_mask_with_a_folder_is_illegal",
              {platform::Path("Imports/*.jpg")},
              "Error, file mask isn't legal\n\n",
              3}),
    testing::PrintToStringParamName());

// 4 and 5. A name longer than the file system allows fails for root too: the
// real run reports it and ends with status 1, and the preview foresees it.
TEST(ExitStatus, FailedFilesEndTheRunWithStatus1AndThePreviewForeseesThem) {
  // The first of the texts the platform may give for a name that is too long.
  const std::string Reason = platform::NameTooLongTexts().front();
  const std::string Renamed = "Error, can't rename IMG.JPG to " + Long + D + ".JPG: " + Reason + "\n";
  const std::string Copied = "Error, can't copy IMG.JPG to " + Long + D + ".JPG: " + Reason + "\n";
  // A single file name prints only its error line. A mask adds the summary with a count of 0, and
  // "-n" prints the same error before the dry-run summary.
  const struct {
    std::vector<std::string> Args;
    std::string Out;
  } Cases[] = {
      {{"-t", Long, "IMG.JPG"}, Renamed},
      {{"/t:" + Long, "I*.JPG"}, Renamed + "       0 file(s) renamed.\n"},
      {{"-n", "-t", Long, "IMG.JPG"}, Renamed + "       0" + Preview},
      {{"-n", "/t:" + Long, "I*.JPG"}, Renamed + "       0" + Preview},
      {{"-c", "--tag=" + Long, "I*.JPG"}, Copied + "       0 file(s) copied.\n"},
      {{"/c", "-n", "/t:" + Long, "IMG.JPG"},
       Copied + "       0 file(s) would be copied (dry run: nothing was changed).\n"},
  };
  // Each case gets a fresh tree, so a case that did change something could not hide behind an
  // earlier one.
  for (const auto& C : Cases) {
    TTree T;
    Build(T);
    const auto Before = T.Entries();
    const auto R = T.Run(C.Args);
    EXPECT_EQ(R.Out, Shown(C.Out)) << C.Args.front();
    EXPECT_EQ(R.ExitStatus, 1) << C.Args.front();
    // Every run fails, so the tree must still be exactly as it was built.
    EXPECT_EQ(T.Entries(), Before);
  }
}

// A folder that cannot be written: each file fails, the run says so and
// ends with status 1, and the preview says the same beforehand.
TEST(ExitStatus, ReadOnlyFolderFailsEveryFileAndThePreviewSaysSo) {
  // Root ignores folder permissions, so the failure can only be seen when the program runs as an
  // unprivileged user.
  if (!platform::HasResourceLimits)
    GTEST_SKIP() << "no way to run the program unprivileged on this platform";
  TTree T;
  T.Put("ro/p.jpg", Photo);
  T.Put("ro/q.jpg", Photo);
  // The write bit is removed for everyone, so no file in ro can be renamed or copied within it.
  fs::permissions(T.Path() / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
  // The text the program is expected to print for each file it is refused.
  const std::string Denied = std::strerror(EACCES);
  // Line("rename", "p") gives "Error, can't rename p.jpg to p 2001-10-05 12-34-56.jpg: " followed
  // by Denied.
  const auto Line = [&](const std::string& Verb, const std::string& Name) {
    return "Error, can't " + Verb + " " + Name + ".jpg to " + Name + D + ".jpg: " + Denied + "\n";
  };
  const struct {
    std::vector<std::string> Args;
    std::string Out;
  } Cases[] = {
      {{"-C", "ro", "*.jpg"}, Line("rename", "p") + Line("rename", "q") + "       0 file(s) renamed.\n"},
      {{"-C", "ro", "-n", "*.jpg"}, Line("rename", "p") + Line("rename", "q") + "       0" + Preview},
      {{"-C", "ro", "/c", "*.jpg"}, Line("copy", "p") + Line("copy", "q") + "       0 file(s) copied.\n"},
      {{"-C", "ro", "p.jpg"}, Line("rename", "p")},
  };
  // The unprivileged user makes a state folder of its own where it may.
  TTree StateParent;
  // Fully open, so that the unprivileged user can create the state folder beneath it.
  fs::permissions(StateParent.Path(), fs::perms::all);
  // Kept alive for every run in the loop below.
  apptest::TOwnStateFolder Own(StateParent.Path() / "state");
  const auto Before = T.Entries();
  for (const auto& C : Cases) {
    // Called directly instead of through T.Run so that Unprivileged can be passed. The child
    // starts in the tree's root, so "-C ro" is what leads it into the folder.
    const auto R = runner::RunProgram(SNAPSTAMP_EXE, C.Args, T.Path(), {.Unprivileged = true});
    // Errors about files go to standard output; standard error must stay empty.
    EXPECT_EQ(R.Err, "");
    // Compared raw, without Shown, because this test runs only where HasResourceLimits holds.
    EXPECT_EQ(R.Out, C.Out);
    EXPECT_EQ(R.ExitStatus, 1);
    // Nothing may change, not even in the real runs.
    EXPECT_EQ(T.Entries(), Before);
  }
  // Gives the owner write access back once all the runs are over.
  fs::permissions(T.Path() / "ro", fs::perms::owner_all);
}

} // namespace
