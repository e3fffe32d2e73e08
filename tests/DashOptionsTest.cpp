// SPDX-License-Identifier: MIT
// Dash options end to end: they are taken out of the argument list first,
// the slash words and the file argument then keep their own rules.
#include "AppTestTree.h"
#include "ExifFixture.h"
#include "Platform.h"

#include <gtest/gtest.h>

namespace {

using apptest::TTree;
using platform::Lines;
using platform::Shown;

// D is the date text that every renamed file gains from Photo, with a leading space that separates
// it from a prefix name; the suffix cases use D.substr(1) because the date then starts the name.
const std::string D = " 2001-10-05 12-34-56";
// Photo is a JPEG whose IFD0 holds Make "Snapstamp" and this DateTime, which is why the "-i" cases
// list exactly those two tags.
const std::string Photo = fixture::JpegWithDateTime("2001:10:05 12:34:56");

// Usage is the slash-word summary. It is also the whole expected output when dash options leave no
// file argument, as in "only_dash_options", which exits with status 1.
const std::string Usage = "\n"
                          "Snapstamp, copyright (C) 2026 the Snapstamp authors\n"
                          "  Documentation: man snapstamp, or README.md in the sources\n"
                          "\n"
                          "Snapstamp [/c] [/r] [/s] [/t:tag] <filename>\n"
                          " /i : Don't copy or rename, but print all information\n"
                          " /c : Copy instead of rename\n"
                          " /r : Recursive in sub directories\n"
                          " /s : Use name or tag as suffix instead of prefix\n"
                          " /t : Use this tag for all files, instead of the file name\n"
                          "\n";
// Help is Usage followed by the dash table, so a change to either string changes what every help
// case must print.
const std::string Help = Usage +
                         "Options in GNU form, anywhere before \"--\" (short ones may be bundled: -rc):\n"
                         "  -i, --info            Don't copy or rename, but print all information\n"
                         "  -c, --copy            Copy instead of rename\n"
                         "  -r, --recursive       Recursive in sub directories\n"
                         "  -s, --suffix          Use name or tag as suffix instead of prefix\n"
                         "  -t, --tag=TAG         Use this tag for all files, instead of the file name\n"
                         "  -n, --dry-run         Show each new name as OLD -> NEW; change nothing\n"
                         "  -o, --original        Use the capture time: DateTimeOriginal, then\n"
                         "                        DateTimeDigitized, then DateTime\n"
                         "      --date=NAMES      Use the first usable date of these tags, in order,\n"
                         "                        e.g. --date=DateTimeDigitized,DateTime\n"
                         "  -k, --keep-going      Report a file that cannot be read and go on\n"
                         "      --no-sidecars     Leave sidecars and edit files (NAME.xmp, .aae,\n"
                         "                        .thm, ...) where they are\n"
                         "      --no-pairs        Name raw and JPEG files, photos and their videos,\n"
                         "                        each on its own\n"
                         "  -v, --verbose         Print the files that follow each photo too, and\n"
                         "                        count every outcome at the end\n"
                         "  -q, --quiet           Print only errors and the summary line\n"
                         "      --no-progress     Show no progress line on a terminal\n"
                         "      --format=PATTERN  Name files by PATTERN: %Y %m %d %H %M %S, %f\n"
                         "                        (subseconds), %n (own name), %t (tag), %%\n"
                         "      --shift=OFFSET    Shift every date by [+|-][DAYS ]HH:MM[:SS] first,\n"
                         "                        to fix a camera clock\n"
                         "      --into=DIR        Move (or with -c copy) the files into DIR, which may\n"
                         "                        hold date fields: --into=~/Pictures/%Y/%m\n"
                         "      --no-journal      Keep no journal of the run: it cannot be undone\n"
                         "      --undo[=RUN]      Revert the last run in this folder, or RUN (a name\n"
                         "                        --undo=list shows, or a journal file); with -n\n"
                         "                        show what it would do\n"
                         "  -C, --directory=DIR   Work as if started in DIR: masks, -r and the names\n"
                         "                        shown are relative to it\n"
                         "  -h, --help            Print this help and end\n"
                         "  -V, --version         Print the version and end\n"
                         "      --                End the options: every later argument is a file\n"
                         "\n";
// SNAPSTAMP_VERSION is joined to the literals by string concatenation at compile time, so the
// build has to define it as a string literal for this file to compile.
const std::string Version = "snapstamp " SNAPSTAMP_VERSION "\n";

// Refused builds the two-line message for a rejected command line: the complaint itself, then a
// pointer to --help. Every case built with it expects exit status 1.
std::string Refused(const std::string& Message) {
  return "snapstamp: " + Message + "\nTry 'snapstamp --help' for more information.\n";
}

// Each field describes one run that stops before any file changes. Args go to the program as they
// stand, Out is the expected text before Lines converts it, and Status is the expected exit code.
struct TCase {
  const char* Label;
  std::vector<std::string> Args;
  std::string Out;
  int Status;
};
// gtest uses PrintTo for failure messages, and PrintToStringParamName uses it to name each
// instance. Label must therefore be unique within the suite and contain only letters, digits and
// underscores.
void PrintTo(const TCase& C, std::ostream* Os) { *Os << C.Label; }

// Runs that end before touching a file: help, version, refused options.
class DashEnd : public testing::TestWithParam<TCase> {};

// Besides the output and the status, the test checks that the entry list is unchanged and that the
// photo's bytes are identical. A refused or informational run must therefore neither rename nor
// rewrite IMG.JPG.
TEST_P(DashEnd, ChangesNothing) {
  const TCase& C = GetParam();
  TTree T;
  T.Put("IMG.JPG", Photo);
  // The snapshot is taken after Put, so the comparison covers only what the run itself does.
  const auto Before = T.Entries();
  const auto R = T.Run(C.Args);
  // The expected text goes through platform::Lines before it is compared, while R.Out is compared
  // exactly as it comes.
  EXPECT_EQ(R.Out, Lines(C.Out));
  EXPECT_EQ(R.ExitStatus, C.Status);
  EXPECT_EQ(T.Entries(), Before);
  EXPECT_EQ(T.Read("IMG.JPG"), Photo);
}

// Help and version win wherever they stand, and the first of the two wins
// ("first_of_version_and_help"). An unknown option or a bad value that comes earlier is refused
// first, with status 1. After "--" and for a lone "-", the argument is a file name, so a missing
// file gives status 2. With "-n", "-i" still lists, and a plain dry run prints OLD -> NEW plus a
// count line.
INSTANTIATE_TEST_SUITE_P(
    Cases, DashEnd,
    testing::Values(
        TCase{"short_help", {"-h"}, Help, 0}, TCase{"long_help", {"--help"}, Help, 0},
        TCase{"help_after_the_file", {"IMG.JPG", "--help"}, Help, 0},
        TCase{"help_among_slash_words", {"/c", "-h", "IMG.JPG"}, Help, 0},
        TCase{"help_in_a_bundle", {"-ch", "IMG.JPG"}, Help, 0}, TCase{"short_version", {"-V"}, Version, 0},
        TCase{"long_version", {"--version"}, Version, 0},
        TCase{"first_of_version_and_help", {"IMG.JPG", "--version", "--help"}, Version, 0},
        TCase{"unknown_short", {"-x", "IMG.JPG"}, Refused("unknown option '-x'"), 1},
        TCase{"unknown_in_a_bundle", {"-rcx", "IMG.JPG"}, Refused("unknown option '-x'"), 1},
        TCase{"unknown_long", {"IMG.JPG", "--frobnicate"}, Refused("unknown option '--frobnicate'"), 1},
        TCase{
            "unknown_long_with_value", {"--colour=red", "IMG.JPG"}, Refused("unknown option '--colour'"), 1},
        TCase{"abbreviation_is_unknown", {"--inf", "IMG.JPG"}, Refused("unknown option '--inf'"), 1},
        TCase{"unknown_before_help", {"-x", "--help"}, Refused("unknown option '-x'"), 1},
        TCase{"undo_with_a_file",
              {"--undo", "IMG.JPG"},
              Refused("option '--undo' reverts a whole run and takes no file names"),
              1},
        TCase{"no_journal_with_a_value",
              {"--no-journal=x", "IMG.JPG"},
              Refused("option '--no-journal' takes no value"),
              1},
        TCase{"short_tag_without_value", {"IMG.JPG", "-t"}, Refused("option '-t' needs a value"), 1},
        TCase{"bundled_tag_without_value", {"IMG.JPG", "-rt"}, Refused("option '-t' needs a value"), 1},
        TCase{"long_tag_without_value", {"IMG.JPG", "--tag"}, Refused("option '--tag' needs a value"), 1},
        TCase{"value_for_a_switch", {"--copy=yes", "IMG.JPG"}, Refused("option '--copy' takes no value"), 1},
        TCase{"date_without_names",
              {"--date=", "IMG.JPG"},
              Refused("option '--date' needs a non-empty value"),
              1},
        TCase{"date_with_an_empty_name",
              {"--date=DateTime,,Make", "IMG.JPG"},
              Refused("option '--date' needs tag names separated by commas"),
              1},
        TCase{"date_with_an_unknown_name",
              {"--date=DateTime,TakenAt", "IMG.JPG"},
              Refused("tag 'TakenAt' holds no date and time; '--date' takes DateTime, DateTimeOriginal, "
                      "DateTimeDigitized, FileName, FileNameDate"),
              1},
        // The value must not take the only name there is.
        TCase{"tag_value_is_the_last_argument",
              {"-t", "IMG.JPG"},
              Refused("option '-t' took 'IMG.JPG' as its value, and no file is left"),
              1},
        // After "--" every argument is a name, "-h" included.
        TCase{"help_after_the_end_of_options", {"--", "-h"}, "Error, file wasn't found\n\n", 2},
        TCase{"only_dash_options", {"-rc"}, Usage, 1},
        TCase{"lone_dash_is_a_name", {"-"}, "Error, file wasn't found\n\n", 2},
        TCase{"dry_run_of_the_listing_is_the_listing",
              {"-n", "-i", "IMG.JPG"},
              "Information for: IMG.JPG\n"
              "                         Make: Snapstamp\n"
              "                     DateTime: 2001:10:05 12:34:56\n"
              "\n",
              0},
        TCase{"single_file_preview",
              {"-n", "IMG.JPG"},
              "IMG.JPG -> IMG" + D +
                  ".JPG\n       1 file(s) would be renamed (dry run: nothing was changed).\n",
              0}),
    testing::PrintToStringParamName());

// Runs that change the tree: the dash spellings do what the slash words do,
// wherever they stand before "--".
struct TChangeCase {
  // Label names the case in test output, under the same naming rules as TCase.
  const char* Label;
  // Args are passed as they stand. Slash words, dash options and "--" may appear in any order.
  std::vector<std::string> Args;
  // After is the full expected entry list, with directories written with a trailing slash. The
  // entries may be listed in any order because the test sorts a copy.
  std::vector<std::string> After;
  // Out defaults to empty. A case that leaves it out expects whatever Shown gives for empty text.
  std::string Out = "";
};
// This lets gtest name and print a TChangeCase by its label alone.
void PrintTo(const TChangeCase& C, std::ostream* Os) { *Os << C.Label; }

// Every case shares the same three-file tree and must end with exit status 0.
class DashRun : public testing::TestWithParam<TChangeCase> {};

// The tree has a photo at the top, one in sub/, and one whose name starts with a dash. Cases can
// thus show that "-r" reaches sub/, and that "-odd.JPG" is only touched when it follows "--".
TEST_P(DashRun, MatchesTheSlashWords) {
  const TChangeCase& C = GetParam();
  TTree T;
  T.Put("IMG.JPG", Photo);
  T.Put("sub/b.JPG", Photo);
  T.Put("-odd.JPG", Photo);
  const auto R = T.Run(C.Args);
  // Shown converts the expected text before the comparison, just as Lines does in DashEnd.
  EXPECT_EQ(R.Out, Shown(C.Out));
  EXPECT_EQ(R.ExitStatus, 0);
  // Sorting a copy lets the cases list entries freely. The comparison then requires T.Entries() to
  // come back in the same sorted order.
  auto After = C.After;
  std::sort(After.begin(), After.end());
  EXPECT_EQ(T.Entries(), After);
}

// "i*.jpg" matches IMG.JPG regardless of case, and with "-r" it still skips sub/b.JPG; "b.*" with
// "--recursive" finds only sub/b.JPG and reports its relative path. Without "-s", a tag replaces
// the file name as the prefix ("Rome" + D). "-stRome" shows that a bundle's last letter can take
// the rest of the word as its value.
INSTANTIATE_TEST_SUITE_P(
    Cases, DashRun,
    testing::Values(TChangeCase{"copy",
                                {"-c", "IMG.JPG"},
                                {"-odd.JPG", "IMG.JPG", "IMG" + D + ".JPG", "sub/", "sub/b.JPG"}},
                    TChangeCase{"copy_after_the_file",
                                {"IMG.JPG", "--copy"},
                                {"-odd.JPG", "IMG.JPG", "IMG" + D + ".JPG", "sub/", "sub/b.JPG"}},
                    TChangeCase{"bundled_recursive_copy",
                                {"-rc", "i*.jpg"},
                                {"-odd.JPG", "IMG.JPG", "IMG" + D + ".JPG", "sub/", "sub/b.JPG"},
                                "IMG" + D + ".JPG\n       1 file(s) copied.\n"},
                    TChangeCase{"long_recursive",
                                {"--recursive", "b.*"},
                                {"-odd.JPG", "IMG.JPG", "sub/", "sub/b" + D + ".JPG"},
                                "sub/b" + D + ".JPG\n       1 file(s) renamed.\n"},
                    TChangeCase{"suffix_and_separate_tag",
                                {"-s", "-t", "Rome", "IMG.JPG"},
                                {"-odd.JPG", D.substr(1) + " Rome.JPG", "sub/", "sub/b.JPG"}},
                    TChangeCase{"bundle_ending_in_the_tag",
                                {"-stRome", "IMG.JPG"},
                                {"-odd.JPG", D.substr(1) + " Rome.JPG", "sub/", "sub/b.JPG"}},
                    TChangeCase{"long_tag_with_equals",
                                {"--tag=Rome", "--suffix", "IMG.JPG"},
                                {"-odd.JPG", D.substr(1) + " Rome.JPG", "sub/", "sub/b.JPG"}},
                    TChangeCase{"long_tag_as_next_argument",
                                {"--tag", "Rome", "IMG.JPG"},
                                {"-odd.JPG", "Rome" + D + ".JPG", "sub/", "sub/b.JPG"}},
                    // Dash options are read first, so a slash word has the last say.
                    TChangeCase{"slash_tag_after_dash_tag",
                                {"/t:Slash", "-t", "Dash", "IMG.JPG"},
                                {"-odd.JPG", "Slash" + D + ".JPG", "sub/", "sub/b.JPG"}},
                    TChangeCase{"name_after_the_end_of_options",
                                {"-c", "--", "-odd.JPG"},
                                {"-odd.JPG", "-odd" + D + ".JPG", "IMG.JPG", "sub/", "sub/b.JPG"}},
                    TChangeCase{"info_lists",
                                {"--info", "IMG.JPG"},
                                {"-odd.JPG", "IMG.JPG", "sub/", "sub/b.JPG"},
                                "Information for: IMG.JPG\n"
                                "                         Make: Snapstamp\n"
                                "                     DateTime: 2001:10:05 12:34:56\n"
                                "\n"}),
    testing::PrintToStringParamName());

} // namespace
