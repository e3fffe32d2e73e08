// SPDX-License-Identifier: MIT
// Mask runs over directory trees and list runs of names from the shell.
#include "app/MaskRun.h"
#include "AppTestTree.h"
#include "ExifFixture.h"
#include "Platform.h"
#include "rtl/FileSystem.h"

#include <gtest/gtest.h>

namespace {

using apptest::TTree;
using platform::Lines;
using platform::Shown;
namespace fs = std::filesystem;

// Photo carries a DateTime of 2001:10:05 12:34:56. A default run inserts D before the extension,
// so "a.jpg" becomes "a 2001-10-05 12-34-56.jpg". NoDate has one ASCII tag and no date, so a
// rename reports that it lacks date information.
const std::string Photo = fixture::JpegWithDateTime("2001:10:05 12:34:56");
const std::string NoDate = fixture::JpegWithAsciiTags({{0x010F, "Canon"}});
const std::string D = " 2001-10-05 12-34-56";
// NotFoundLine opens the output of a mask run that matched nothing, followed by a zero summary.
// NotFound is the whole output of a list run naming a missing file; that run exits with status 2
// and changes nothing.
const std::string NotFoundLine = "The system cannot find the file specified.\n";
const std::string NotFound = "Error, file wasn't found\n\n";
// The report for a file that ends two bytes in, inside its marker scan.
std::string BoundsError(const std::string& File) {
  // Mask runs report the absolute path, so callers pass T.Abs(...). List runs report the name as
  // it was given on the command line.
  return "Exception Exception in module snapstamp: " + File +
         ": the file ends before offset 2.\nOut of bounds.\n";
}

// The listing that /i prints for Photo. Name is the path from the start directory, written with
// "/".
std::string Listing(const std::string& Name) {
  return "Information for: " + Name +
         "\n"
         "                         Make: Snapstamp\n"
         "                     DateTime: 2001:10:05 12:34:56\n"
         "\n";
}

// The entries of Before with Gone taken out and New added, sorted.
std::vector<std::string> Changed(std::vector<std::string> Before, const std::vector<std::string>& Gone,
                                 const std::vector<std::string>& New) {
  // Each Gone entry must be in Before; a missing one fails the test, and the other entries are
  // still handled. Sorting last makes the result independent of the order in which Gone and New
  // are written.
  for (const std::string& G : Gone) {
    const auto It = std::find(Before.begin(), Before.end(), G);
    EXPECT_NE(It, Before.end()) << G << " is not in the tree";
    if (It != Before.end())
      Before.erase(It);
  }
  Before.insert(Before.end(), New.begin(), New.end());
  std::sort(Before.begin(), Before.end());
  return Before;
}

// One run over a fresh tree: its output (written with "/" and "\n"), exit
// status and what it changed.
struct TRunCase {
  // Gone and New default to empty and Status to 0. A case that should change nothing therefore
  // needs only a label, arguments and output.
  const char* Label;
  std::vector<std::string> Args;
  std::string Out;
  std::vector<std::string> Gone = {}, New = {};
  int Status = 0;
};

// Takes a snapshot of the entries, runs once, and checks three things: the output after Shown
// adapts it to the platform, the exit status, and the exact set of entries removed and added.
void CheckRun(const TTree& T, const TRunCase& C) {
  const auto Before = T.Entries();
  const auto R = T.Run(C.Args);
  EXPECT_EQ(R.Out, Shown(C.Out)) << C.Label;
  EXPECT_EQ(R.ExitStatus, C.Status) << C.Label;
  EXPECT_EQ(T.Entries(), Changed(Before, C.Gone, C.New)) << C.Label;
  for (const std::string& N : C.New) {
    // Renames and copies must keep the photo byte for byte. New entries that are not regular
    // files, such as directories, are skipped here.
    if (fs::is_regular_file(T.Path() / N)) {
      EXPECT_EQ(T.Read(N), Photo) << C.Label << ": " << N;
    }
  }
}

// ---------------------------------------------------------------------------

TEST(MatchMask, Table) {
  // Traced rules: a "*" takes characters up to the first occurrence of the next mask character and
  // never backtracks. So "abcbc" against "a*c" gives "*"="b", the mask ends while "bc" is left,
  // and the match fails. A "*" must also take at least one character, which is why "a" fails "a*"
  // and "" fails "*". Case is compared exactly.
  const struct {
    std::string_view Name, Mask;
    bool Expected;
  } Cases[] = {
      {"a.jpg", "*.jpg", true},
      {"b.jpg", "*.jpg", true},
      {"c.jpeg", "*.jpg", false},
      {"a.b.jpg", "*.jpg", false}, // "*" stops at the first full stop
      {"A.JPG", "*.jpg", false},   // the caller lowercases
      {"anything", "*", true},
      {"a", "*", true},
      {"ab", "a*", true},
      {"a", "a*", false},
      {"gag", "*g", false}, // "*" takes the first g, the mask ends first
      {"g", "*g", true},
      {"abg", "*g", true},
      {"abcbc", "a*c", false},
      {"abc", "a*c", true},
      {"img1.jpg", "img?.jpg", true},
      {"img10.jpg", "img?.jpg", false},
      {"img.jpg", "img?.jpg", false},
      {"a", "?", true},
      {"ab", "?", false},
      {"abc", "abc", true},
      {"abcd", "abc", false},
      {"ab", "abc", false},
      {"abd", "abc", false},
      {"photo (2).jpg", "photo (2).jpg", true}, // parentheses match themselves
      {"photo 2.jpg", "photo (2).jpg", false},
      {"x?y", "*?y", true}, // after "*" the next mask character is plain
      {"xay", "*?y", false},
      {"a.jpg", "**.jpg", false},
      {"", "", true},
      {"", "*", false},
      {"x", "", false},
  };
  // Quoting both strings keeps an empty name or mask visible in a failure message.
  for (const auto& C : Cases)
    EXPECT_EQ(app::MatchMask(C.Name, C.Mask), C.Expected)
        << "\"" << C.Name << "\" against \"" << C.Mask << "\"";
}

// ---------------------------------------------------------------------------
// The listing a mask run works through

TEST(DirListing, SortsFoldedByNameAndKeepsEachEntrysAttribute) {
  // Added holds names that differ only in case, an empty name, a UTF-8 name, and a 300-byte name.
  // Together they exercise folding, ties and the length field.
  const std::string Long(300, 'n'); // longer than one length byte can say
  const std::vector<std::pair<std::string, uint32_t>> Added = {
      {"b.jpg", rtl::faArchive}, {"Sub", rtl::faDirectory}, {"a.JPG2", rtl::faArchive},
      {"A.jpg", rtl::faArchive}, {"a.jpg", rtl::faArchive}, {"_x.jpg", rtl::faArchive},
      {Long, rtl::faArchive},    {"", rtl::faArchive},      {"\xC3\xA9.jpg", rtl::faArchive},
  };
  // Order after folding to lowercase: "_" (0x5F) sorts before "a" (0x61), and "a.jpg" sorts before
  // "a.jpg2" because it is a prefix. "Sub" sorts after the run of 'n' because 's' > 'n'. The name
  // whose first byte is 0xC3 sorts after every ASCII name. Each entry keeps its own attribute
  // through the sort.
  const std::vector<std::pair<std::string, uint32_t>> Sorted = {
      {"", rtl::faArchive},      {"_x.jpg", rtl::faArchive}, {"A.jpg", rtl::faArchive},
      {"a.jpg", rtl::faArchive}, {"a.JPG2", rtl::faArchive}, {"b.jpg", rtl::faArchive},
      {Long, rtl::faArchive},    {"Sub", rtl::faDirectory},  {"\xC3\xA9.jpg", rtl::faArchive},
  };
  rtl::TDirListing L;
  for (const auto& [Name, Attr] : Added)
    ASSERT_TRUE(L.Add(Name, Attr)) << Name;
  L.Sort();
  std::vector<std::pair<std::string, uint32_t>> Got;
  for (size_t I = 0; I < L.Count(); ++I)
    Got.emplace_back(L[I].Name, L[I].Attr);
  EXPECT_EQ(Got, Sorted);

  // A name too long for the entry's length field is refused whole.
  EXPECT_TRUE(L.Add(std::string(0xFFFF, 'm'), rtl::faArchive));
  // 0xFFFF bytes is the longest name accepted. One byte more is refused, and the refused name must
  // not leave a partial entry, so Count grows by exactly one.
  EXPECT_FALSE(L.Add(std::string(0x10000, 'm'), rtl::faArchive));
  ASSERT_EQ(L.Count(), Sorted.size() + 1);
  // No Sort follows these Adds, so the accepted long name stays at the end, right after the sorted
  // entries.
  EXPECT_EQ(L[Sorted.size()].Name.size(), 0xFFFFU);
  L.Clear();
  EXPECT_EQ(L.Count(), 0U);
}

// ---------------------------------------------------------------------------
// Mask runs

// "B.jpg" beside "b.jpg" only where names in other case are other files.
TEST(MaskRun, ProcessesMatchesInSortedOrder) {
  // Matches is in the order the run processes them. Where names that differ only in case are the
  // same file, "B.jpg" and "b.jpg" cannot both exist, so "B.jpg" at index 2 is dropped.
  std::vector<std::string> Matches{"_1.jpg", "A.JPG", "B.jpg", "b.jpg", "C.Jpg"};
  if (!platform::CaseSensitiveNames)
    Matches.erase(Matches.begin() + 2);
  std::vector<std::string> Names = Matches;
  // These names must not match "*.jpg". "c.jpeg" has another extension, in "a.b.jpg" the "*" stops
  // at the first full stop, and "sub/d.jpg" is in a subdirectory that a run without /r does not
  // search.
  Names.insert(Names.end(), {"c.jpeg", "a.b.jpg", "sub/d.jpg"});
  // Inserts D before the first full stop, e.g. "C.Jpg" becomes "C 2001-10-05 12-34-56.Jpg".
  const auto Stamped = [](const std::vector<std::string>& Files) {
    std::vector<std::string> R;
    for (const std::string& F : Files)
      R.push_back(F.substr(0, F.find('.')) + D + F.substr(F.find('.')));
    return R;
  };
  // One line per file, then the summary, indented by seven spaces, with the file count and the
  // verb.
  const auto Report = [](const std::vector<std::string>& Files, const std::string& Verb) {
    std::string R;
    for (const std::string& F : Files)
      R += F + "\n";
    return R + "       " + std::to_string(Files.size()) + " file(s) " + Verb + ".\n";
  };
  std::string Listings;
  for (const std::string& M : Matches)
    Listings += Listing(M);
  // Drops the first two names and the last one. That leaves "B.jpg" and "b.jpg" where case matters
  // and only "b.jpg" where it does not. Both match "b.*" because matching is done on lowercased
  // names.
  const std::vector<std::string> BMatches(Matches.begin() + 2, Matches.end() - 1);

  const TRunCase Cases[] = {
      {"rename", {"*.jpg"}, Report(Stamped(Matches), "renamed"), Matches, Stamped(Matches)},
      {"mask_in_capitals_is_lowercased",
       {"/i", "*.JPG"},
       Listings + "       " + std::to_string(Matches.size()) + " file(s) printed.\n"},
      {"copy", {"/c", "b.*"}, Report(Stamped(BMatches), "copied"), {}, Stamped(BMatches)},
  };
  // Each case gets a fresh tree, because the rename case changes the files the others expect.
  for (const TRunCase& C : Cases) {
    TTree T;
    for (const std::string& N : Names)
      T.Put(N, Photo);
    CheckRun(T, C);
  }
}

// "a.png" has the wrong extension, and "sub/x.jpg" lies outside the start directory without /r. So
// every case ends with the not-found line and a zero count, and with /i and /c together the
// summary says "printed".
TEST(MaskRun, NothingMatches) {
  const TRunCase Cases[] = {
      {"rename", {"*.jpg"}, NotFoundLine + "       0 file(s) renamed.\n"},
      {"copy", {"/c", "*.jpg"}, NotFoundLine + "       0 file(s) copied.\n"},
      {"list", {"/i", "/c", "*.jpg"}, NotFoundLine + "       0 file(s) printed.\n"},
      {"only_in_subdirectory", {"x*.jpg"}, NotFoundLine + "       0 file(s) renamed.\n"},
  };
  for (const TRunCase& C : Cases) {
    TTree T;
    T.Put("a.png", Photo);
    T.Put("sub/x.jpg", Photo);
    CheckRun(T, C);
  }
}

// A name with parentheses is used as a mask. "sub/a(1).jpg" stays untouched without /r. The
// capitalised form still matches, and the output shows the file's own lowercase name.
TEST(MaskRun, FileNameWithParenthesesIsAMaskOfTheStartDirectory) {
  const TRunCase Cases[] = {
      {"given_by_name",
       {"a(1).jpg"},
       "a(1)" + D + ".jpg\n       1 file(s) renamed.\n",
       {"a(1).jpg"},
       {"a(1)" + D + ".jpg"}},
      {"other_case",
       {"A(1).JPG"},
       "a(1)" + D + ".jpg\n       1 file(s) renamed.\n",
       {"a(1).jpg"},
       {"a(1)" + D + ".jpg"}},
  };
  for (const TRunCase& C : Cases) {
    TTree T;
    T.Put("a(1).jpg", Photo);
    T.Put("sub/a(1).jpg", Photo);
    CheckRun(T, C);
  }
}

// The start directory and each subdirectory are read as one sorted listing. A directory is
// descended where its name sorts among the files: "a" < "img_0.jpg" < "sub" < "x.jpg" < "z", and
// inside sub, "deeper" comes before "img_1.jpg".
TEST(MaskRun, RecursiveRunDescendsInListingOrder) {
  const auto Build = [](const TTree& T) {
    for (const char* N : {"IMG_0.JPG", "sub/IMG_1.JPG", "sub/deeper/IMG_2.JPG", "a/IMG_3.JPG", "z/IMG_4.JPG",
                          "x.jpg/IMG_5.JPG"})
      T.Put(N, Photo);
  };
  const TRunCase Cases[] = {
      {"list",
       {"/r", "/i", "img_?.jpg"},
       Listing("a/IMG_3.JPG") + Listing("IMG_0.JPG") + Listing("sub/deeper/IMG_2.JPG") +
           Listing("sub/IMG_1.JPG") + Listing("x.jpg/IMG_5.JPG") + Listing("z/IMG_4.JPG") +
           "       6 file(s) printed.\n"},
      {"rename",
       {"/r", "img_?.jpg"},
       "a/IMG_3" + D + ".JPG\nIMG_0" + D + ".JPG\nsub/deeper/IMG_2" + D + ".JPG\nsub/IMG_1" + D +
           ".JPG\nx.jpg/IMG_5" + D + ".JPG\nz/IMG_4" + D + ".JPG\n       6 file(s) renamed.\n",
       {"a/IMG_3.JPG", "IMG_0.JPG", "sub/deeper/IMG_2.JPG", "sub/IMG_1.JPG", "x.jpg/IMG_5.JPG",
        "z/IMG_4.JPG"},
       {"a/IMG_3" + D + ".JPG", "IMG_0" + D + ".JPG", "sub/deeper/IMG_2" + D + ".JPG",
        "sub/IMG_1" + D + ".JPG", "x.jpg/IMG_5" + D + ".JPG", "z/IMG_4" + D + ".JPG"}},
      {"without_r_only_the_start_directory",
       {"img_?.jpg"},
       "IMG_0" + D + ".JPG\n       1 file(s) renamed.\n",
       {"IMG_0.JPG"},
       {"IMG_0" + D + ".JPG"}},
      // A directory named like a photo is no file.
      {"directory_like_a_photo", {"x.jp?"}, NotFoundLine + "       0 file(s) renamed.\n"},
  };
  for (const TRunCase& C : Cases) {
    TTree T;
    Build(T);
    CheckRun(T, C);
  }
}

// Each listing is closed before a subdirectory is listed, so a deep tree
// needs no more descriptors than a flat one. (A few spare ones stay for the
// sanitizers, which open pipes of their own.)
TEST(MaskRun, RecursionHoldsOneListingAtATime) {
  // With the limit of 8 open files below, holding all ten nested listings at once would exceed the
  // limit. "1/2/..." is listed before "1/b.jpg" because "2" sorts before "b.jpg".
  if (!platform::HasResourceLimits)
    GTEST_SKIP() << "no descriptor limit for one process on this platform";
  TTree T;
  T.Put("1/2/3/4/5/6/7/8/9/10/a.jpg", Photo);
  T.Put("1/b.jpg", Photo);
  const auto R = T.Run({"/r", "/i", "*.jpg"}, {.OpenFiles = 8});
  EXPECT_EQ(R.Out, Shown(Listing("1/2/3/4/5/6/7/8/9/10/a.jpg") + Listing("1/b.jpg") +
                         "       2 file(s) printed.\n"));
  EXPECT_EQ(R.ExitStatus, 0);
}

// Names that sort after the originals would be met again if the directory
// were read while the run changes it.
TEST(MaskRun, NewFilesAreNotMetAgain) {
  // With /t:zzz all three files take the same name part, so the second and third get the counters
  // " (2) " and " (3) ". Every new name sorts after "c.jpg". In copy_own_name each copy also
  // matches "*" and would be copied again if the run met it.
  const TRunCase Cases[] = {
      {"rename",
       {"/t:zzz", "*.jpg"},
       "zzz" + D + ".jpg\nzzz" + D + " (2) .jpg\nzzz" + D + " (3) .jpg\n       3 file(s) renamed.\n",
       {"a.jpg", "b.jpg", "c.jpg"},
       {"zzz" + D + ".jpg", "zzz" + D + " (2) .jpg", "zzz" + D + " (3) .jpg"}},
      {"copy",
       {"/c", "/t:zzz", "*.jpg"},
       "zzz" + D + ".jpg\nzzz" + D + " (2) .jpg\nzzz" + D + " (3) .jpg\n       3 file(s) copied.\n",
       {},
       {"zzz" + D + ".jpg", "zzz" + D + " (2) .jpg", "zzz" + D + " (3) .jpg"}},
      {"copy_own_name",
       {"/c", "/r", "*"},
       "a" + D + ".jpg\nb" + D + ".jpg\nc" + D + ".jpg\n       3 file(s) copied.\n",
       {},
       {"a" + D + ".jpg", "b" + D + ".jpg", "c" + D + ".jpg"}},
  };
  // A fresh tree per case, since rename removes the originals that the copy cases start from.
  for (const TRunCase& C : Cases) {
    TTree T;
    for (const char* N : {"a.jpg", "b.jpg", "c.jpg"})
      T.Put(N, Photo);
    CheckRun(T, C);
  }
}

// Only regular files (and links to them) are photos; nothing else may be
// opened or followed, and the run must finish.
// (WindowsRulesTest has the entries that only Windows has.)
TEST(MaskRun, PassesOverEntriesThatAreNoFiles) {
  if (!platform::HasSpecialFiles)
    GTEST_SKIP() << "no FIFOs, sockets or unprivileged links on this platform";
  TTree T;
  T.Put("sub/real.jpg", Photo);
  // A FIFO would block when opened. "loop.jpg" and "sub/up" point back up the tree, so following
  // them under /r would never end. "self.jpg" points to itself and "gone.jpg" to nothing.
  // "dirlink.jpg" would list sub/real.jpg a second time. "link.jpg" is the only entry besides the
  // real file that counts as a photo.
  ASSERT_TRUE(platform::MakeFifo(T.Path() / "fifo.jpg"));
  ASSERT_TRUE(platform::MakeFifo(T.Path() / "sub/fifo.jpg"));
  fs::create_directory_symlink(".", T.Path() / "loop.jpg");
  fs::create_directory_symlink("..", T.Path() / "sub/up");
  fs::create_symlink("self.jpg", T.Path() / "self.jpg");
  fs::create_symlink("nowhere.jpg", T.Path() / "gone.jpg");
  fs::create_directory_symlink("sub", T.Path() / "dirlink.jpg");
  fs::create_symlink("sub/real.jpg", T.Path() / "link.jpg");
  ASSERT_TRUE(platform::MakeSocket(T.Path() / "sock.jpg"));

  // The list run changes nothing, so the rename run that follows on the same tree starts from the
  // same entries.
  CheckRun(T, {"list",
               {"/r", "/i", "*"},
               Listing("link.jpg") + Listing("sub/real.jpg") + "       2 file(s) printed.\n"});
  // The link itself is renamed, not its target. CheckRun's is_regular_file follows the renamed
  // link, so the check still reads the photo through it.
  CheckRun(T, {"rename",
               {"/r", "*.jpg"},
               "link" + D + ".jpg\nsub/real" + D + ".jpg\n       2 file(s) renamed.\n",
               {"link.jpg", "sub/real.jpg"},
               {"link" + D + ".jpg", "sub/real" + D + ".jpg"}});
}

// b.jpg holds two bytes only. It sorts after a.jpg, so a.jpg is already renamed when the error
// ends the run. c.jpg and sub/d.jpg are never reached, no summary is printed, and the status is 1.
TEST(MaskRun, UncaughtErrorEndsTheRunWithoutSummary) {
  TTree T;
  for (const char* N : {"a.jpg", "c.jpg", "sub/d.jpg"})
    T.Put(N, Photo);
  T.Put("b.jpg", std::string("\xFF\xD8", 2));
  CheckRun(T, {"rename",
               {"/r", "*.jpg"},
               "a" + D + ".jpg\n" + BoundsError(T.Abs("b.jpg")),
               {"a.jpg"},
               {"a" + D + ".jpg"},
               1});
}

// The output is buffered; the report must still come after all of it.
TEST(MaskRun, ReportFollowsEverythingPrintedBefore) {
  TTree T;
  std::string Expected;
  // Writes 1500 listings of more than 100000 bytes in total. Text held back in a buffer would then
  // be out of order with a report written straight away.
  for (int I = 1000; I < 2500; ++I) {
    // Built in steps: g++ 12 at -O3 warns falsely on "p" + std::to_string(I).
    std::string Name = "p";
    Name.append(std::to_string(I)).append(".jpg");
    T.Put(Name, Photo);
    Expected += Listing(Name);
  }
  // q.jpg sorts after every "p" name, so the error comes after all the listings. r.jpg sorts after
  // q.jpg and is never listed.
  T.Put("q.jpg", std::string("\xFF\xD8", 2));
  T.Put("r.jpg", Photo);
  const auto R = T.Run({"/i", "*.jpg"});
  EXPECT_GT(Expected.size(), 100000U);
  EXPECT_EQ(R.Out, Lines(Expected + BoundsError(T.Abs("q.jpg"))));
  EXPECT_EQ(R.ExitStatus, 1);
}

// ---------------------------------------------------------------------------
// List runs: the shell has expanded the wildcards. Windows has none; there
// only the last name counts (WindowsRulesTest).

class ListRun : public testing::Test {
protected:
  void SetUp() override {
    if (!platform::HasListRuns)
      GTEST_SKIP() << "the shell of this platform does not expand wildcards";
  }
};

TEST_F(ListRun, ProcessesTheNamesInTheGivenOrder) {
  // "star*.jpg" is a real file name here. "dir.jpg" is a directory and "fifo.jpg" is a FIFO, both
  // named like photos.
  const auto Build = [](const TTree& T) {
    for (const char* N : {"a.jpg", "b.jpg", "photo (2).jpg", "star*.jpg", "sub/c.jpg"})
      T.Put(N, Photo);
    T.Put("nodate.jpg", NoDate);
    T.Mkdir("dir.jpg");
    EXPECT_TRUE(platform::MakeFifo(T.Path() / "fifo.jpg"));
  };
  // options_anywhere: /s puts the stamp before the name part, and /t:x replaces it. The second
  // file's counter goes after the stamp, giving " (2)  x.jpg". The missing_name cases show that
  // every name is checked before any file changes: a missing name, even the last one and even with
  // /c, leaves a.jpg and b.jpg as they were and gives status 2.
  const std::vector<TRunCase> Cases = {
      {"given_order",
       {"b.jpg", "a.jpg"},
       "b" + D + ".jpg\na" + D + ".jpg\n       2 file(s) renamed.\n",
       {"a.jpg", "b.jpg"},
       {"a" + D + ".jpg", "b" + D + ".jpg"}},
      {"options_anywhere_apply_to_all",
       {"a.jpg", "/s", "b.jpg", "/t:x"},
       D.substr(1) + " x.jpg\n" + D.substr(1) + " (2)  x.jpg\n       2 file(s) renamed.\n",
       {"a.jpg", "b.jpg"},
       {D.substr(1) + " x.jpg", D.substr(1) + " (2)  x.jpg"}},
      {"copy_with_directory_part",
       {"/c", "a.jpg", "sub/c.jpg"},
       "a" + D + ".jpg\nsub/c" + D + ".jpg\n       2 file(s) copied.\n",
       {},
       {"a" + D + ".jpg", "sub/c" + D + ".jpg"}},
      {"list",
       {"/i", "a.jpg", "nodate.jpg", "/I"},
       Listing("a.jpg") + "Information for: nodate.jpg\n                         Make: Canon\n\n       2 "
                          "file(s) printed.\n"},
      {"recursive_has_no_effect",
       {"/r", "sub/c.jpg", "a.jpg"},
       "sub/c" + D + ".jpg\na" + D + ".jpg\n       2 file(s) renamed.\n",
       {"a.jpg", "sub/c.jpg"},
       {"a" + D + ".jpg", "sub/c" + D + ".jpg"}},
      {"wildcards_are_literal",
       {"photo (2).jpg", "star*.jpg"},
       "photo (2)" + D + ".jpg\nstar*" + D + ".jpg\n       2 file(s) renamed.\n",
       {"photo (2).jpg", "star*.jpg"},
       {"photo (2)" + D + ".jpg", "star*" + D + ".jpg"}},
      {"message_then_next_file",
       {"nodate.jpg", "a.jpg"},
       "File: nodate.jpg doesn't have any date information\na" + D + ".jpg\n       1 file(s) renamed.\n",
       {"a.jpg"},
       {"a" + D + ".jpg"}},
      {"directory_and_fifo_passed_over",
       {"dir.jpg", "a.jpg", "fifo.jpg"},
       "a" + D + ".jpg\n       1 file(s) renamed.\n",
       {"a.jpg"},
       {"a" + D + ".jpg"}},
      {"nothing_to_process", {"dir.jpg", "sub", "/c"}, NotFoundLine + "       0 file(s) copied.\n"},
      {"duplicate_processed_once",
       {"a.jpg", "a.jpg"},
       "a" + D + ".jpg\n       1 file(s) renamed.\n",
       {"a.jpg"},
       {"a" + D + ".jpg"}},
      {"empty_argument_dropped",
       {"a.jpg", "", "b.jpg"},
       "a" + D + ".jpg\nb" + D + ".jpg\n       2 file(s) renamed.\n",
       {"a.jpg", "b.jpg"},
       {"a" + D + ".jpg", "b" + D + ".jpg"}},
      {"missing_name_changes_nothing", {"a.jpg", "missing.jpg", "b.jpg"}, NotFound, {}, {}, 2},
      {"missing_name_last", {"/c", "a.jpg", "b.jpg", "A.jpg"}, NotFound, {}, {}, 2},
  };
  // A fresh tree per case, since most cases rename a.jpg or b.jpg.
  for (const TRunCase& C : Cases) {
    TTree T;
    Build(T);
    CheckRun(T, C);
  }
}

// RunIn starts the run in "start". Absolute names outside it are shown with "../", and a relative
// name is shown as given. Entries lists directories with a trailing "/".
TEST_F(ListRun, AbsoluteNamesAreShownFromTheStartDirectory) {
  TTree T;
  T.Put("a.jpg", Photo);
  T.Put("sub/b.jpg", Photo);
  T.Put("start/c.jpg", Photo);
  const auto R = T.RunIn("start", {T.Abs("a.jpg"), T.Abs("sub/b.jpg"), "c.jpg"});
  EXPECT_EQ(R.Out,
            Shown("../a" + D + ".jpg\n../sub/b" + D + ".jpg\nc" + D + ".jpg\n       3 file(s) renamed.\n"));
  EXPECT_EQ(R.ExitStatus, 0);
  EXPECT_EQ(T.Entries(), (std::vector<std::string>{"a" + D + ".jpg", "start/", "start/c" + D + ".jpg", "sub/",
                                                   "sub/b" + D + ".jpg"}));
}

// Names are handled in the order given, so c.jpg is renamed first. The error names b.jpg as it was
// given, and a.jpg is left untouched.
TEST_F(ListRun, UncaughtErrorStopsBeforeLaterNames) {
  TTree T;
  T.Put("a.jpg", Photo);
  T.Put("b.jpg", std::string("\xFF\xD8", 2));
  T.Put("c.jpg", Photo);
  CheckRun(T, {"error",
               {"c.jpg", "b.jpg", "a.jpg"},
               "c" + D + ".jpg\n" + BoundsError("b.jpg"),
               {"c.jpg"},
               {"c" + D + ".jpg"},
               1});
}

} // namespace
