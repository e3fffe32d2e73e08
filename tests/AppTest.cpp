// SPDX-License-Identifier: MIT
// The snapstamp executable on single files: command line, listing, new
// names, error reports and the safety of the user's files.
#include "AppTestTree.h"
#include "ExifFixture.h"
#include "Platform.h"
#include "rtl/FileSystem.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

using apptest::TTree;
using platform::Lines;
using platform::Path;
using platform::Shown;
namespace fs = std::filesystem;

// Expected output of every run whose command line names no file; each CommandLine case that
// expects it also expects exit status 1.
const std::string Usage = Lines("\n"
                                "Snapstamp, copyright (C) 2026 the Snapstamp authors\n"
                                "  Documentation: man snapstamp, or README.md in the sources\n"
                                "\n"
                                "Snapstamp [/c] [/r] [/s] [/t:tag] <filename>\n"
                                " /i : Don't copy or rename, but print all information\n"
                                " /c : Copy instead of rename\n"
                                " /r : Recursive in sub directories\n"
                                " /s : Use name or tag as suffix instead of prefix\n"
                                " /t : Use this tag for all files, instead of the file name\n"
                                "\n");
// Expected, with exit status 2, when the one named file is missing or is not a regular file.
const std::string NotFound = Lines("Error, file wasn't found\n\n");
// Expected, with exit status 3, when the mask leaves its directory, holds "..", a separator or a
// directory before a parenthesis.
const std::string IllegalMask = Lines("Error, file mask isn't legal\n\n");
// A legal mask that matches nothing still prints the zero count, and the run ends with exit status
// 0.
const std::string NothingFound =
    Lines("The system cannot find the file specified.\n       0 file(s) renamed.\n");

// Every renamed name below takes its date part from this DateTime: "2001:10:05 12:34:56" becomes
// "2001-10-05 12-34-56".
const std::string Photo = fixture::JpegWithDateTime("2001:10:05 12:34:56");
// Each tag name is right-aligned to 29 columns ("Make" gets 25 blanks) before ": ", and a blank
// line closes the listing.
const std::string PhotoListing = Lines("Information for: IMG_0001.JPG\n"
                                       "                         Make: Snapstamp\n"
                                       "                     DateTime: 2001:10:05 12:34:56\n"
                                       "\n");

// A value whose every 48-character piece is told apart from its neighbours.
std::string Pattern(size_t N, char First) {
  // Letters cycle through 26 from First, e.g. Pattern(5, 'a') is "abcde"; since 48 is not a
  // multiple of 26, the piece at 48 starts with 'w', not 'a'.
  std::string S;
  for (size_t I = 0; I < N; ++I)
    S += static_cast<char>(First + static_cast<char>(I % 26));
  return S;
}

// ---------------------------------------------------------------------------
// Command line

struct TArgCase {
  // Names the test instance, so it may hold only letters, digits and underscores.
  const char* Label;
  std::vector<std::string> Args;
  std::string Out;
  // Expected exit status of the run.
  int Status;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TArgCase& C, std::ostream* Os) { *Os << C.Label; }

// Each TArgCase runs against a fresh tree holding files that a wrong argument could reach.
class CommandLine : public testing::TestWithParam<TArgCase> {};

// A rejected or informational command line must neither add, remove nor change any entry.
TEST_P(CommandLine, EndsTheRunWithoutTouchingAnything) {
  const TArgCase& C = GetParam();
  TTree T;
  T.Put("IMG_0001.JPG", Photo);
  T.Put("sub/IMG_0002.JPG", Photo);
  // A directory whose name looks like a photo, so the "directory" case shows that only regular
  // files count.
  T.Mkdir("dir.jpg");
  // A FIFO and a link to nothing are placed where the platform has them; both must count as
  // missing files.
  if (platform::HasSpecialFiles) {
    ASSERT_TRUE(platform::MakeFifo(T.Path() / "fifo.jpg"));
    fs::create_symlink("nowhere.jpg", T.Path() / "dangling.jpg");
  }
  // Snapshot taken after every setup step, so only the run itself can make a difference.
  const auto Before = T.Entries();

  const auto R = T.Run(C.Args);
  EXPECT_EQ(R.Out, C.Out);
  EXPECT_EQ(R.ExitStatus, C.Status);
  EXPECT_EQ(T.Entries(), Before);
  // Checked on its own because Entries() compares names only, not contents.
  EXPECT_EQ(T.Read("IMG_0001.JPG"), Photo);
}

// Built when the suite is instantiated, so platform-dependent cases join the list only where they
// apply.
std::vector<TArgCase> ArgCases() {
  // Options must come before the file, "/a.jpg" alone counts as an option, and --version wins over
  // --help and a file wherever it stands.
  std::vector<TArgCase> Cases = {
      {"no_arguments", {}, Usage, 1},
      {"only_an_option", {"/i"}, Usage, 1},
      {"only_options", {"/c", "/r", "/t:x", "/s"}, Usage, 1},
      {"option_after_the_file", {"IMG_0001.JPG", "/i"}, Usage, 1},
      {"unknown_option_last", {"/x"}, Usage, 1},
      {"short_slash_name_is_an_option", {"/i", "/a.jpg"}, Usage, 1},
      {"empty_argument", {""}, Usage, 1},
      {"missing_file", {"nothere.jpg"}, NotFound, 2},
      {"directory", {"dir.jpg"}, NotFound, 2},
      {"missing_absolute_name", {"/i", platform::RootPath("snapstamp-no-such-dir/a.jpg")}, NotFound, 2},
      {"mask_going_up", {Path("../*.jpg")}, IllegalMask, 3},
      {"mask_with_dot_dot", {"a..*"}, IllegalMask, 3},
      {"mask_with_backslash", {"sub\\*.JPG"}, IllegalMask, 3},
      {"mask_with_slash",
       {"sub/*.JPG"},
       platform::SlashInMaskIsIllegal ? IllegalMask : NothingFound,
       platform::SlashInMaskIsIllegal ? 3 : 0},
      {"absolute_mask", {"/r", platform::RootPath("tmp/*.jpg")}, IllegalMask, 3},
      {"parentheses_with_directory", {Path("sub/a(1).jpg")}, IllegalMask, 3},
      {"parentheses_make_a_mask", {"a(1).jpg"}, NothingFound, 0},
      // --help and --version count wherever they stand and change nothing
      // (the help text itself is checked with the other dash options).
      {"version", {"--version"}, Lines("snapstamp " SNAPSTAMP_VERSION "\n"), 0},
      {"version_before_help",
       {"IMG_0001.JPG", "--version", "--help"},
       Lines("snapstamp " SNAPSTAMP_VERSION "\n"),
       0},
  };
  // On Windows every argument starting with "/" is an option.
  if (!platform::SlashPathIsFileName)
    Cases.push_back({"slash_path_last", {"/i", "/snapstamp-no-such-dir/a.jpg"}, Usage, 1});
  // On Windows the name in other case is the file itself (see NewName).
  if (platform::CaseSensitiveNames)
    Cases.push_back({"name_in_other_case", {"img_0001.jpg"}, NotFound, 2});
  // The FIFO and the dangling link exist only when HasSpecialFiles made them in the test body.
  if (platform::HasSpecialFiles) {
    Cases.push_back({"fifo", {"fifo.jpg"}, NotFound, 2});
    Cases.push_back({"dangling_link", {"dangling.jpg"}, NotFound, 2});
  }
  return Cases;
}

// The name generator turns each Label into the test's name, so two cases must never share a Label.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, testing::ValuesIn(ArgCases()),
                         [](const auto& Info) { return std::string(Info.param.Label); });

// ---------------------------------------------------------------------------
// Options and the new name of one file

struct TOptionCase {
  // A case for one run on IMG_0001.JPG with the given options placed before the file.
  const char* Label;
  std::vector<std::string> Options;
  // Must be in sorted order, as Entries() returns: "IMG_0001 2001-..." comes before "IMG_0001.JPG"
  // because a blank sorts before a dot.
  std::vector<std::string> After; // entries on disk afterwards
  std::string Out;
};
void PrintTo(const TOptionCase& C, std::ostream* Os) { *Os << C.Label; }

class Options : public testing::TestWithParam<TOptionCase> {};

// Unlike CommandLine, unknown or longer options here are dropped and the file is still handled.
TEST_P(Options, ChooseWhatHappensToTheFile) {
  const TOptionCase& C = GetParam();
  TTree T;
  T.Put("IMG_0001.JPG", Photo);
  std::vector<std::string> Args = C.Options;
  // The file goes last because an option after the file makes the command line a usage error.
  Args.push_back("IMG_0001.JPG");

  const auto R = T.Run(Args);
  EXPECT_EQ(R.Out, C.Out);
  // Every option case, including the listing, ends with status 0.
  EXPECT_EQ(R.ExitStatus, 0);
  EXPECT_EQ(T.Entries(), C.After);
  // Whatever names remain, each must hold the photo's bytes: renaming and copying never alter
  // content.
  for (const std::string& Name : C.After)
    EXPECT_EQ(T.Read(Name), Photo) << Name;
}

// The default new name: the old name without extension, a blank, the date, then the old extension.
const std::vector<std::string> Renamed{"IMG_0001 2001-10-05 12-34-56.JPG"};

// /s puts the date first, /t:X replaces the old name with X, an empty tag falls back to the old
// name, the last /t wins, /i wins over /c, and options are case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Cases, Options,
    testing::Values(TOptionCase{"none", {}, Renamed, ""},
                    TOptionCase{"suffix", {"/s"}, {"2001-10-05 12-34-56 IMG_0001.JPG"}, ""},
                    TOptionCase{"tag", {"/t:Rome"}, {"Rome 2001-10-05 12-34-56.JPG"}, ""},
                    TOptionCase{"tag_as_suffix", {"/t:Rome", "/s"}, {"2001-10-05 12-34-56 Rome.JPG"}, ""},
                    TOptionCase{"empty_tag", {"/t:"}, Renamed, ""},
                    TOptionCase{"later_empty_tag_wins", {"/t:Rome", "/t:"}, Renamed, ""},
                    TOptionCase{
                        "later_tag_wins", {"/t:Rome", "/t:Paris"}, {"Paris 2001-10-05 12-34-56.JPG"}, ""},
                    TOptionCase{"copy", {"/c"}, {"IMG_0001 2001-10-05 12-34-56.JPG", "IMG_0001.JPG"}, ""},
                    TOptionCase{"recursive_is_harmless", {"/r"}, Renamed, ""},
                    TOptionCase{"list", {"/i"}, {"IMG_0001.JPG"}, PhotoListing},
                    TOptionCase{"list_beats_copy", {"/c", "/i"}, {"IMG_0001.JPG"}, PhotoListing},
                    TOptionCase{"upper_case_I_ignored", {"/I"}, Renamed, ""},
                    TOptionCase{"upper_case_C_ignored", {"/C"}, Renamed, ""},
                    TOptionCase{"upper_case_S_ignored", {"/S"}, Renamed, ""},
                    TOptionCase{"upper_case_T_ignored", {"/T:Rome"}, Renamed, ""},
                    TOptionCase{"sx_ignored", {"/sx"}, Renamed, ""},
                    TOptionCase{"ix_ignored", {"/ix"}, Renamed, ""},
                    TOptionCase{"unknown_ignored", {"/x", "/"}, Renamed, ""},
                    TOptionCase{"empty_argument_dropped", {""}, Renamed, ""}),
    [](const auto& Info) { return std::string(Info.param.Label); });

// A case for one rename whose first candidate names may already be taken.
struct TNameCase {
  const char* Label;
  std::string File;               // as given on the command line
  // Each is written with its own content, so an overwrite would show when it is read back.
  std::vector<std::string> Taken; // files already there
  std::vector<std::string> Opts;  // options before the file
  std::string Expected;           // the new name, relative to the tree
  // Left empty in most cases; set only where the argument differs from the file on disk, as in a
  // case-changed name.
  std::string Arg = {};           // the file as given, when not File
};
void PrintTo(const TNameCase& C, std::ostream* Os) { *Os << C.Label; }

class NewName : public testing::TestWithParam<TNameCase> {};

// The original name must be gone, the file must sit at Expected, and every occupant must keep its
// bytes.
TEST_P(NewName, IsTheFirstFreeCandidate) {
  const TNameCase& C = GetParam();
  TTree T;
  T.Put(C.File, Photo);
  for (const std::string& Name : C.Taken)
    T.Put(Name, "occupant " + Name);
  std::vector<std::string> Args = C.Opts;
  Args.push_back(Path(C.Arg.empty() ? C.File : C.Arg));

  const auto R = T.Run(Args);
  EXPECT_EQ(R.Out, "");
  EXPECT_EQ(R.ExitStatus, 0);
  // A rename, not a copy: no options here include /c.
  EXPECT_FALSE(fs::exists(T.Path() / C.File));
  EXPECT_EQ(T.Read(C.Expected), Photo);
  for (const std::string& Name : C.Taken)
    EXPECT_EQ(T.Read(Name), "occupant " + Name);
}

// The first candidate for IMG_0001.JPG with the photo's date; most cases occupy it.
const std::string Plain = "IMG_0001 2001-10-05 12-34-56.JPG";

// A taken name adds " (N) " before the extension, keeping its trailing blank; with /s the counter
// follows the date, giving two blanks before the old name.
std::vector<TNameCase> NameCases() {
  std::vector<TNameCase> Cases = {
      {"counter_2", "IMG_0001.JPG", {Plain}, {}, "IMG_0001 2001-10-05 12-34-56 (2) .JPG"},
      {"counter_3",
       "IMG_0001.JPG",
       {Plain, "IMG_0001 2001-10-05 12-34-56 (2) .JPG"},
       {},
       "IMG_0001 2001-10-05 12-34-56 (3) .JPG"},
      {"suffix_counter",
       "IMG_0001.JPG",
       {"2001-10-05 12-34-56 IMG_0001.JPG"},
       {"/s"},
       "2001-10-05 12-34-56 (2)  IMG_0001.JPG"},
      {"tag_counter",
       "a.jpg",
       {"Rome 2001-10-05 12-34-56.jpg"},
       {"/t:Rome"},
       "Rome 2001-10-05 12-34-56 (2) .jpg"},
      // A name in other case is another file, or on Windows the same one.
      {"other_case",
       "IMG_0001.JPG",
       {"img_0001 2001-10-05 12-34-56.jpg"},
       {},
       platform::CaseSensitiveNames ? Plain : "IMG_0001 2001-10-05 12-34-56 (2) .JPG"},
      {"no_extension", "scan", {}, {}, "scan 2001-10-05 12-34-56"},
      {"no_extension_counter", "scan", {"scan 2001-10-05 12-34-56"}, {}, "scan 2001-10-05 12-34-56 (2) "},
      {"dot_only_in_directory", "sub.d/scan", {}, {}, "sub.d/scan 2001-10-05 12-34-56"},
      {"last_dot_starts_extension", "a.b.jpeg", {}, {}, "a.b 2001-10-05 12-34-56.jpeg"},
      {"hidden_file", ".jpg", {}, {}, " 2001-10-05 12-34-56.jpg"},
      {"in_subdirectory", "sub/IMG_0001.JPG", {Plain}, {}, "sub/" + Plain},
  };
  // The new name is built from the name as given.
  if (!platform::CaseSensitiveNames)
    Cases.push_back(
        {"given_in_other_case", "IMG_0001.JPG", {}, {}, "img_0001 2001-10-05 12-34-56.jpg", "img_0001.jpg"});
  // Cases that apply on one platform only are appended after the common list.
  return Cases;
}

// Labels become test names, as for the other parameterised suites.
INSTANTIATE_TEST_SUITE_P(Cases, NewName, testing::ValuesIn(NameCases()),
                         [](const auto& Info) { return std::string(Info.param.Label); });

// Dangling and live links where the platform has them; more directories on
// Windows.
TEST(NewName, EntryOfAnyKindTakesACandidate) {
  // A directory takes the plain candidate, and links or directories take (2) and (3), so the file
  // must land on (4).
  TTree T;
  T.Put("IMG_0001.JPG", Photo);
  T.Mkdir(Plain);
  const std::string C2 = "IMG_0001 2001-10-05 12-34-56 (2) .JPG",
                    C3 = "IMG_0001 2001-10-05 12-34-56 (3) .JPG";
  // Plain ends in "/" because Entries() marks directories that way.
  std::vector<std::string> After = {C2, C3, "IMG_0001 2001-10-05 12-34-56 (4) .JPG", Plain + "/"};
  if (platform::HasSpecialFiles) {
    // A link counts as taken whether its target is missing (C2) or present (C3).
    fs::create_symlink("nowhere", T.Path() / C2);
    fs::create_symlink("IMG_0001.JPG", T.Path() / C3);
  } else {
    T.Mkdir(C2);
    T.Mkdir(C3);
    // Here C2 and C3 are directories, so their entries gain the "/" as well.
    After[0] += "/";
    After[1] += "/";
  }

  EXPECT_EQ(T.Run({"IMG_0001.JPG"}).Out, "");
  // Sorted so the comparison does not depend on the order the expected names were written in.
  std::sort(After.begin(), After.end());
  EXPECT_EQ(T.Entries(), After);
  if (platform::HasSpecialFiles) {
    // The dangling link was not replaced by the renamed file.
    EXPECT_EQ(fs::read_symlink(T.Path() / C2), "nowhere");
  }
}

// The new name goes into the file's own directory "sub", not into the run's start directory.
TEST(NewName, AbsoluteFileNameStaysInItsDirectory) {
  TTree T;
  T.Put("sub/IMG_0001.JPG", Photo);
  const auto R = T.Run({T.Abs("sub/IMG_0001.JPG")});
  EXPECT_EQ(R.Out, "");
  EXPECT_EQ(R.ExitStatus, 0);
  EXPECT_EQ(T.Entries(), (std::vector<std::string>{"sub/", "sub/" + Plain}));
}

// Separators in the date become "-", so "2001/../x" yields one name holding "..", which stays
// inside the directory; "1/" shows the text needs no full date.
TEST(NewName, DateTextNeverLeadsIntoAnotherDirectory) {
  const struct {
    std::string DateTime, Expected;
  } Cases[] = {
      {"2001/10/05 12\\34\\56", "IMG 2001-10-05 12-34-56.JPG"},
      {"2001/../x", "IMG 2001-..-x.JPG"},
      {"1/", "IMG 1-.JPG"},
  };
  // Each case gets a fresh tree, so one case's output cannot take another's candidate.
  for (const auto& C : Cases) {
    TTree T;
    T.Put("IMG.JPG", fixture::JpegWithDateTime(C.DateTime));
    const auto R = T.Run({"IMG.JPG"});
    EXPECT_EQ(R.ExitStatus, 0) << C.DateTime;
    EXPECT_EQ(T.Entries(), std::vector<std::string>{C.Expected}) << C.DateTime;
  }
}

// Plain and counters 2 to 997 occupy 997 candidates, leaving only (998) free.
TEST(NewName, NoFreeNameUpToCounter998) {
  TTree T;
  T.Put("IMG_0001.JPG", Photo);
  // Empty occupants suffice: only the names matter for the search.
  T.Put(Plain, "");
  for (int N = 2; N <= 997; ++N)
    T.Put("IMG_0001 2001-10-05 12-34-56 (" + std::to_string(N) + ") .JPG", "");

  // One candidate left: counter 998 is still tried.
  EXPECT_EQ(T.Run({"/c", "IMG_0001.JPG"}).Out, "");
  EXPECT_EQ(T.Read("IMG_0001 2001-10-05 12-34-56 (998) .JPG"), Photo);

  // Now (998) is taken as well, so every candidate is occupied.
  const auto Before = T.Entries();
  // With no free name, a single-file run reports the failure and ends with status 1.
  const auto Single = T.Run({"IMG_0001.JPG"});
  EXPECT_EQ(Single.Out, Lines("Error, can't find new name for image\n"));
  EXPECT_EQ(Single.ExitStatus, 1);
  // In a mask run the failure is not counted, but the file was found.
  const auto Mask = T.Run({"IMG_0001.JP?"});
  EXPECT_EQ(Mask.Out, Lines("Error, can't find new name for image\n       0 file(s) renamed.\n"));
  EXPECT_EQ(Mask.ExitStatus, 1);
  // Neither failing run created, removed or changed any entry.
  EXPECT_EQ(T.Entries(), Before);
  EXPECT_EQ(T.Read("IMG_0001.JPG"), Photo);
}

// ---------------------------------------------------------------------------
// Messages and the listing

TEST(Messages, FileWithoutUsableData) {
  // Each case prints one message and ends with status 0 without renaming; only tag 0x0132 counts
  // as a date, and an empty one counts as none.
  const struct {
    const char* Label;
    std::string Bytes, Out;
  } Cases[] = {
      {"not a JPEG", "hello", "File: x.jpg doesn't contain any image information.\n"},
      {"empty", "", "File: x.jpg doesn't contain any image information.\n"},
      {"JPEG without Exif", std::string("\xFF\xD8\xFF\xD9", 4),
       "File: x.jpg doesn't contain any image information.\n"},
      {"no DateTime", fixture::JpegWithAsciiTags({{0x010F, "Canon"}}),
       "File: x.jpg doesn't have any date information\n"},
      {"only DateTimeOriginal", fixture::JpegWithAsciiTags({{0x9003, "2001:10:05 12:34:56"}}),
       "File: x.jpg doesn't have any date information\n"},
      {"empty DateTime", fixture::JpegWithDateTime(""), "File: x.jpg doesn't have any date information\n"},
  };
  for (const auto& C : Cases) {
    TTree T;
    T.Put("x.jpg", C.Bytes);
    // Neither suffix mode nor copying changes the message or leads to a new file.
    for (const char* Opt : {"/s", "/c"}) {
      const auto R = T.Run({Opt, "x.jpg"});
      EXPECT_EQ(R.Out, Lines(C.Out)) << C.Label;
      EXPECT_EQ(R.ExitStatus, 0) << C.Label;
      EXPECT_EQ(T.Entries(), std::vector<std::string>{"x.jpg"}) << C.Label;
    }
  }
}

// Names are shown relative to the start directory; "startle" shares a prefix with "start" but is
// not inside it, so it gets "../".
TEST(Messages, NamesAreShownFromTheStartDirectory) {
  TTree T;
  // Having no date makes the program print the file's name, which is what is checked here.
  const std::string NoDate = fixture::JpegWithAsciiTags({{0x010F, "Canon"}});
  T.Put("x.jpg", NoDate);
  T.Put("start/deeper/y.jpg", NoDate);
  T.Put("startle/z.jpg", NoDate);
  const struct {
    std::string Arg, Shown;
  } Cases[] = {
      {T.Abs("x.jpg"), "../x.jpg"},
      {Path("../x.jpg"), "../x.jpg"},
      {T.Abs("start/deeper/y.jpg"), "deeper/y.jpg"},
      {Path("deeper/y.jpg"), "deeper/y.jpg"},
      {T.Abs("startle/z.jpg"), "../startle/z.jpg"},
  };
  for (const auto& C : Cases) {
    // The start directory exists because Put created "start/deeper" above.
    const auto R = T.RunIn("start", {C.Arg});
    EXPECT_EQ(R.Out, Shown("File: " + C.Shown + " doesn't have any date information\n")) << C.Arg;
  }
}

// Values up to 48 characters fit one line; V49 wraps once, V97 twice, each further piece on a line
// of 29 blanks and ": ".
TEST(Listing, LaysOutEveryTag) {
  const std::string V48 = Pattern(48, 'a'), V49 = Pattern(49, 'A'), V97 = Pattern(97, 'a');
  TTree T;
  const std::string Bytes = fixture::JpegWithAsciiTags({
      {0x010F, "Canon"}, // Make
      {0x0112, "1"},     // Orientation
      {0x010E, V49},     // ImageDescription
      {0x013B, ""},      // Artist
      {0x010F, "Other"}, // Make again: shows the first value
      {0x8298, V48},     // Copyright
      {0x0131, V97},     // Software
      {0x0132, "2001:10:05 12:34:56"},
  });
  T.Put("list.jpg", Bytes);

  const auto R = T.Run({"/i", "list.jpg"});
  // Same width as the right-aligned tag names, so continuation lines line up under the values.
  const std::string Blank(29, ' ');
  // The lines come in the order the entries were given above; an empty Artist shows as
  // "[Unsupported]" and the second Make repeats "Canon".
  EXPECT_EQ(R.Out, Lines("Information for: list.jpg\n"
                         "                         Make: Canon\n"
                         "                  Orientation: 1\n"
                         "             ImageDescription: " +
                         V49.substr(0, 48) + "\n" + Blank + ": " + V49.substr(48) +
                         "\n"
                         "                       Artist: [Unsupported]\n"
                         "                         Make: Canon\n"
                         "                    Copyright: " +
                         V48 +
                         "\n"
                         "                     Software: " +
                         V97.substr(0, 48) + "\n" + Blank + ": " + V97.substr(48, 48) + "\n" + Blank + ": " +
                         V97.substr(96) +
                         "\n"
                         "                     DateTime: 2001:10:05 12:34:56\n"
                         "\n"));
  // Listing leaves the file in place and byte for byte unchanged.
  EXPECT_EQ(R.ExitStatus, 0);
  EXPECT_EQ(T.Entries(), std::vector<std::string>{"list.jpg"});
  EXPECT_EQ(T.Read("list.jpg"), Bytes);
}

// The listing prints the first 48 characters of a value and at most 65,535
// more, in pieces of 48: a hostile value keeps its listing bounded.
TEST(Listing, StopsAfter48Plus65535CharactersOfAValue) {
  // 48 + 65535 = 65583 characters at most; 65535 is 1365 pieces of 48 plus 15, so the last printed
  // piece holds 15 characters.
  constexpr size_t Shown = 48 + 65535;
  // Exactly the limit, one past it, and well past it must all print the same 65583 characters.
  for (const size_t Size : {Shown, Shown + 1, size_t{70000}}) {
    SCOPED_TRACE(Size);
    const std::string Value = Pattern(Size, 'a');
    TTree T;
    T.Put("long.jpg", fixture::JpegWithAsciiTags({{0x010E, Value}}));
    std::string Expected =
        "Information for: long.jpg\n             ImageDescription: " + Value.substr(0, 48) + "\n";
    // The loop stops at whichever comes first, the end of the value or the limit, and cuts the
    // last piece short.
    for (size_t At = 48; At < std::min(Size, Shown); At += 48)
      Expected += std::string(29, ' ') + ": " + Value.substr(At, std::min<size_t>(48, Shown - At)) + "\n";
    const auto R = T.Run({"/i", "long.jpg"});
    EXPECT_EQ(R.Out, Lines(Expected + "\n"));
    EXPECT_EQ(R.ExitStatus, 0);
  }
}

// ---------------------------------------------------------------------------
// Errors nothing catches

TEST(UncaughtError, FileEndingInsideTheMarkerScan) {
  // Only the start marker FF D8, so looking for the next marker runs past the end of the file.
  TTree T;
  T.Put("x.jpg", std::string("\xFF\xD8", 2));
  // The exception escapes on every option, ends the run with status 1 and leaves the file alone.
  for (const char* Opt : {"/i", "/c", "/s"}) {
    const auto R = T.Run({Opt, "x.jpg"});
    EXPECT_EQ(R.Out, Lines("Exception Exception in module snapstamp: x.jpg: the file ends before offset 2.\n"
                           "Out of bounds.\n"))
        << Opt;
    EXPECT_EQ(R.ExitStatus, 1) << Opt;
    EXPECT_EQ(T.Entries(), std::vector<std::string>{"x.jpg"});
  }
}

TEST(UncaughtError, FileThatCannotBeOpened) {
  TTree T;
  const platform::TUnopenableFile File(T.Path());
  // The fixture reports an empty name when it cannot make such a file here.
  if (File.Name().empty())
    GTEST_SKIP() << File.SkipReason();
  const auto R = T.Run({"/i", File.Name()});
  // The first line names the file and gives the system's reason; the second is the message.
  const std::string Head = "Exception EFOpenError in module snapstamp: " + File.Name() + ": ";
  const std::string Message = Lines(".\nCannot open file " + File.Name() + ".\n");
  // The first newline must be the one inside Message, so the reason holds no line break of its
  // own.
  EXPECT_TRUE(R.Out.starts_with(Head) && R.Out.ends_with(Message) &&
              R.Out.find('\n') == R.Out.size() - Message.size() + platform::Eol.size())
      << R.Out;
  if (!platform::Windows) {
    // On POSIX the file is unreadable through its permissions, so the reason is the text for
    // EACCES.
    EXPECT_EQ(R.Out, Head + std::strerror(EACCES) + Message);
  }
  EXPECT_EQ(R.ExitStatus, 1);
}

// ---------------------------------------------------------------------------
// The user's files

TEST(DataSafety, RenameAndCopyNeverReplaceAnEntry) {
  using Op = rtl::TFileOpResult (*)(const std::string&, const std::string&);
  // Both operations are called directly, without the executable, against the same set of occupied
  // targets.
  const struct {
    const char* Label;
    Op Operation;
  } Ops[] = {{"rename", rtl::RenameFile}, {"copy", rtl::CopyFile}};
  for (const auto& O : Ops) {
    TTree T;
    T.Put("src.jpg", Photo);
    T.Put("file.jpg", "keep me");
    T.Mkdir("dir.jpg");
    // A regular file and a directory, plus a dangling and a live link where the platform has them.
    std::vector<std::string> Targets = {"file.jpg", "dir.jpg"};
    if (platform::HasSpecialFiles) {
      fs::create_symlink("nowhere", T.Path() / "dangling.jpg");
      fs::create_symlink("file.jpg", T.Path() / "link.jpg");
      Targets.insert(Targets.end(), {"dangling.jpg", "link.jpg"});
    }
    const auto Before = T.Entries();
    for (const std::string& Target : Targets) {
      // Absolute names, so the result does not depend on the test's working directory.
      const rtl::TFileOpResult R = O.Operation(T.Abs("src.jpg"), T.Abs(Target));
      EXPECT_EQ(R.Status, rtl::TFileOpStatus::TargetExists)
          << O.Label << " to " << Target << ": " << R.Reason;
    }
    // After every attempt, the source, the targets and the links all stay as they were.
    EXPECT_EQ(T.Entries(), Before) << O.Label;
    EXPECT_EQ(T.Read("src.jpg"), Photo);
    EXPECT_EQ(T.Read("file.jpg"), "keep me");
    if (platform::HasSpecialFiles) {
      EXPECT_EQ(fs::read_symlink(T.Path() / "dangling.jpg"), "nowhere");
    }
  }
}

TEST(DataSafety, OperationsReportTheSystemsReason) {
  TTree T;
  T.Put("src.jpg", Photo);
  const std::string Missing = T.Abs("no/such/dir/x.jpg");
  // Each operation runs while the array is built, before any check.
  const struct {
    const char* Label;
    rtl::TFileOpResult R;
    std::string Reason;
  } Cases[] = {
      {"rename into a missing directory", rtl::RenameFile(T.Abs("src.jpg"), Missing),
       platform::NoSuchPathText()},
      {"copy into a missing directory", rtl::CopyFile(T.Abs("src.jpg"), Missing), platform::NoSuchPathText()},
      {"rename a missing file", rtl::RenameFile(T.Abs("gone.jpg"), T.Abs("x.jpg")),
       platform::NoSuchFileText()},
      {"copy a missing file", rtl::CopyFile(T.Abs("gone.jpg"), T.Abs("x.jpg")), platform::NoSuchFileText()},
  };
  // Each failure must report Failed with the system's own text, not TargetExists.
  for (const auto& C : Cases) {
    EXPECT_EQ(C.R.Status, rtl::TFileOpStatus::Failed) << C.Label;
    EXPECT_EQ(C.R.Reason, C.Reason) << C.Label;
  }
  // No failed operation left a file or directory behind.
  EXPECT_EQ(T.Entries(), std::vector<std::string>{"src.jpg"});
}

// Windows keeps only the read-only attribute, which reads back as 0444.
TEST(DataSafety, CopyKeepsPermissionsAndModificationTime) {
  // POSIX modes include unusual ones such as 0604, which a copy with default permissions would
  // lose.
  const std::vector<fs::perms> Modes =
      platform::Windows ? std::vector{fs::perms(0666), fs::perms(0444)}
                        : std::vector{fs::perms(0640), fs::perms(0755), fs::perms(0400), fs::perms(0604)};
  for (const fs::perms Mode : Modes) {
    TTree T;
    T.Sample("Canon_40D.jpg", "Canon_40D.jpg");
    const fs::path Src = T.Path() / "Canon_40D.jpg";
    // About twenty years back plus 123456789 nanoseconds, so the fraction of a second must be
    // copied too.
    const auto When =
        fs::last_write_time(Src) - std::chrono::hours(24 * 365 * 20) + std::chrono::nanoseconds(123456789);
    fs::last_write_time(Src, When);
    fs::permissions(Src, Mode);

    const auto R = T.Run({"/c", "Canon_40D.jpg"});
    EXPECT_EQ(R.Out, "");
    // The date in this name comes from the sample photo's DateTime.
    const fs::path Copy = T.Path() / "Canon_40D 2008-07-31 10-38-11.jpg";
    ASSERT_TRUE(fs::exists(Copy));
    EXPECT_EQ(fs::status(Copy).permissions(), Mode);
    // Compared with the source's time as read back, so the check does not depend on the file
    // system's time resolution.
    EXPECT_EQ(fs::last_write_time(Copy), fs::last_write_time(Src));
    EXPECT_EQ(T.Read("Canon_40D 2008-07-31 10-38-11.jpg"),
              TTree::ReadFile(fs::path(SNAPSTAMP_SAMPLES_DIR) / "Canon_40D.jpg"));
    // Copying must not change the source's permissions.
    EXPECT_EQ(fs::status(Src).permissions(), Mode);
    // Windows refuses to remove a read-only file.
    for (const fs::path& P : {Src, Copy})
      fs::permissions(P, fs::perms::owner_write, fs::perm_options::add);
  }
}

// A file-size limit stops the copy half way, for root too.
TEST(DataSafety, FailedCopyLeavesNoPartialFileAndCountsNothing) {
  // Skipped where RunProgram cannot set a file-size limit.
  if (!platform::HasResourceLimits)
    GTEST_SKIP() << "no file-size limit for one process on this platform";
  // The message quotes the system's text for EFBIG, which the limit causes.
  const std::string Line = "Error, can't copy Canon_40D.jpg to Canon_40D 2008-07-31 10-38-11.jpg: " +
                           std::string(std::strerror(EFBIG)) + "\n";
  const struct {
    std::vector<std::string> Args;
    std::string Out;
  } Cases[] = {
      {{"/c", "Canon_40D.jpg"}, Line},
      {{"/c", "*.jpg"}, Line + "       0 file(s) copied.\n"},
  };
  for (const auto& C : Cases) {
    TTree T;
    T.Sample("Canon_40D.jpg", "Canon_40D.jpg");
    // A 1024-byte limit lets the copy start but not finish on this sample.
    const auto R = T.Run(C.Args, {.FileSize = 1024});
    EXPECT_EQ(R.Out, C.Out);
    EXPECT_EQ(R.ExitStatus, 1);
    // The partly written copy must be gone, leaving only the source.
    EXPECT_EQ(T.Entries(), std::vector<std::string>{"Canon_40D.jpg"});
  }
}

// A name longer than the file system allows makes the operation fail for
// root too, and on every platform.
TEST(DataSafety, FailedRenameOrCopyIsReportedAndNotCounted) {
  // 300 characters in the tag make the new name too long.
  const std::string Tag(300, 'x');
  const std::string Summary = "       0 file(s) ";
  const struct {
    std::vector<std::string> Args;
    std::string Verb, After;
  } Cases[] = {
      {{"/t:" + Tag, "IMG_0001.JPG"}, "rename", ""},
      {{"/t:" + Tag, "*.JPG"}, "rename", Summary + "renamed.\n"},
      {{"/c", "/t:" + Tag, "IMG_0001.JPG"}, "copy", ""},
      {{"/c", "/t:" + Tag, "*.JPG"}, "copy", Summary + "copied.\n"},
  };
  for (const auto& C : Cases) {
    TTree T;
    T.Put("IMG_0001.JPG", Photo);
    const auto R = T.Run(C.Args);
    std::vector<std::string> Expected;
    // Systems word this failure differently, so any one of the platform's texts is accepted.
    for (const std::string& Reason : platform::NameTooLongTexts())
      Expected.push_back(Lines("Error, can't " + C.Verb + " IMG_0001.JPG to " + Tag +
                               " 2001-10-05 12-34-56.JPG: " + Reason + "\n" + C.After));
    // On failure, prints the actual output and the first accepted one for comparison.
    EXPECT_NE(std::find(Expected.begin(), Expected.end(), R.Out), Expected.end())
        << R.Out << "is none of the expected outputs, the first being\n"
        << Expected.front();
    EXPECT_EQ(R.ExitStatus, 1);
    EXPECT_EQ(T.Entries(), std::vector<std::string>{"IMG_0001.JPG"});
    EXPECT_EQ(T.Read("IMG_0001.JPG"), Photo);
  }
}

// ---------------------------------------------------------------------------
// The runner itself: a hang must fail the test instead of stalling the suite.

// On Windows the arguments go through one command line and must come back
// whole: blanks, control characters and backslashes before a quote or at
// the end, and an empty argument (an option's value may be empty). A double
// quote inside an argument exists on POSIX only.
TEST(Runner, CapturesBothStreamsTheArgumentsAndTheExitStatus) {
  // The child echoes its working directory, then each argument after the first in brackets, writes
  // "err" to standard error and exits with the first argument, 7.
  TTree T;
  std::vector<std::string> Args = {"7",       "plain",     "two words", "",      "a b\\",   "trail\\",
                                   "c:\\x\\", "tab\there", "\\\\srv",   "*.jpg", "ctl\x01x"};
  // Arguments holding a double quote are added only where the platform is not Windows.
  if (!platform::Windows)
    Args.insert(Args.end(), {"say \"hi\"", "a\\\"b"});
  const auto R = runner::RunProgram(SNAPSTAMP_RUNNER_CHILD, Args, T.Path());
  // The first line of output is the child's working directory, showing the directory was passed
  // on.
  std::string Expected = T.Path().string() + "\n";
  for (size_t I = 1; I < Args.size(); ++I)
    Expected += "[" + Args[I] + "]\n";
  EXPECT_EQ(R.Out, Lines(Expected));
  EXPECT_EQ(R.Err, Lines("err\n"));
  EXPECT_EQ(R.ExitStatus, 7);
  EXPECT_FALSE(R.TimedOut);
}

// Skipped where the platform cannot limit one process.
TEST(Runner, SetsResourceLimits) {
  if (!platform::HasResourceLimits)
    GTEST_SKIP() << "resource limits exist on POSIX systems only";
  // POSIX sh reports ulimit -f in 512-byte blocks, so 4096 bytes shows as 8.
  const auto R =
      runner::RunProgram("/bin/sh", {"-c", "ulimit -n; ulimit -f"}, "/", {.FileSize = 4096, .OpenFiles = 64});
  EXPECT_EQ(R.Out, "64\n8\n");
  EXPECT_EQ(R.ExitStatus, 0);
}

// With "hang" the child never ends; after 500 ms the runner must kill it and report a nonfatal
// "did not finish" failure, which EXPECT_NONFATAL_FAILURE expects and absorbs.
TEST(Runner, KillsAHungChild) {
  TTree T;
  EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(runner::RunProgram(SNAPSTAMP_RUNNER_CHILD, {"hang"}, T.Path(), {},
                                                         std::chrono::milliseconds(500))
                                          .TimedOut),
                          "did not finish");
}

} // namespace
