// SPDX-License-Identifier: MIT
// Undo where people fall: the originals of a copy are gone, a name now
// holds another file, a folder became a link; and undo that can be found,
// previewed and named from anywhere.
#include "AppTestTree.h"
#include "ExifFixture.h"
#include "Platform.h"
#include "ScratchState.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using apptest::TTree;
namespace fs = std::filesystem;
using TFiles = std::map<std::string, std::string>;

const std::string Photo = fixture::JpegWithDateTime("2001:10:05 12:34:56");
const std::string Photo2 = fixture::JpegWithDateTime("2002:02:02 02:02:02");
const std::string A = "a 2001-10-05 12-34-56.jpg";
const std::string B = "b 2002-02-02 02-02-02.jpg";

TFiles Contents(const TTree& T) {
  TFiles R;
  for (const std::string& E : T.Entries())
    if (fs::is_symlink(T.Path() / E))
      R[E] = "-> " + fs::read_symlink(T.Path() / E).string();
    else
      R[E] = E.back() == '/' ? std::string() : T.Read(E);
  return R;
}

// A state folder of the test's own, so that its runs are the only ones.
class TState {
public:
  TState() : Own(Tree.Path()) {}

private:
  TTree Tree;
  apptest::TOwnStateFolder Own;
};

// The copy is the photo once its original is gone or changed: the undo
// keeps it, says so on a line of its own and ends with status 1; a copy
// whose original is still there goes.
TEST(UndoSafety, ACopyWhoseOriginalIsGoneOrChangedIsKept) {
  const struct {
    const char* Label;
    void (*Change)(const TTree&);
  } Cases[] = {
      {"originals wiped", [](const TTree& T) { fs::remove(T.Path() / "card" / "a.jpg"); }},
      {"original edited", [](const TTree& T) { T.Put("card/a.jpg", Photo + "edited"); }},
  };
  for (const auto& C : Cases) {
    const TState State;
    const TTree T;
    T.Put("card/a.jpg", Photo);
    T.Put("card/b.jpg", Photo2);
    ASSERT_EQ(T.Run({"-c", "--into=" + T.Abs("pics"), "-C", T.Abs("card"), "*.jpg"}).ExitStatus, 0);
    C.Change(T);
    const TFiles Before = Contents(T);
    const runner::TRunResult R = T.RunIn("card", {"--undo"});
    EXPECT_EQ(R.ExitStatus, 1) << C.Label;
    const std::string Kept = "Kept the copy " + platform::Path("../pics/" + A) +
                             ": its original a.jpg is gone or changed, and the copy may be the only one left";
    EXPECT_NE(R.Out.find(Kept + platform::Eol), std::string::npos) << C.Label << "\n" << R.Out;
    TFiles After = Before;
    After.erase("pics/" + B);
    EXPECT_EQ(Contents(T), After) << C.Label << "\n" << R.Out;
  }
}

#ifndef _WIN32
// A name the run gave that now holds another file, or lies behind a folder
// swapped for a link, is not the run's to touch: the undo refuses it and
// changes nothing there.
TEST(UndoSafety, NamesThatNoLongerHoldTheRunsFilesAreLeftAlone) {
  const struct {
    const char* Label;
    void (*Change)(const TTree&);
    std::string Why;
  } Cases[] = {
      {"a text file under the new name",
       [](const TTree& T) {
         fs::remove(T.Path() / "sub" / A);
         T.Put("sub/" + A, "my notes");
       },
       "it is not the file this run left there"},
      {"the folder became a link",
       [](const TTree& T) {
         fs::rename(T.Path() / "sub", T.Path() / "elsewhere");
         fs::create_directory_symlink("elsewhere", T.Path() / "sub");
       },
       "a folder on its way is now a link"},
  };
  for (const auto& C : Cases) {
    const TState State;
    const TTree T;
    T.Put("sub/a.jpg", Photo);
    ASSERT_EQ(T.Run({"-r", "*.jpg"}).ExitStatus, 0);
    C.Change(T);
    const TFiles Before = Contents(T);
    const runner::TRunResult R = T.Run({"--undo"});
    EXPECT_EQ(R.ExitStatus, 1) << C.Label;
    EXPECT_NE(R.Out.find("Error, can't rename sub/" + A + " back to sub/a.jpg: " + C.Why), std::string::npos)
        << C.Label << "\n"
        << R.Out;
    EXPECT_EQ(Contents(T), Before) << C.Label;
  }
}
#endif

// "-n --undo" shows the run "--undo" then takes, in the same words but
// "would"; "-q" leaves the summary alone; the folders the run made go once
// empty; "-C DIR" stands before or after "--undo".
TEST(UndoSafety, ThePreviewShowsWhatTheUndoDoesAndQuietHolds) {
  const TState State;
  const TTree T;
  T.Put("card/a.jpg", Photo);
  T.Put("card/b.jpg", Photo2);
  T.Mkdir("pics");
  ASSERT_EQ(T.Run({"-c", "--into=" + T.Abs("pics/%Y"), "-C", T.Abs("card"), "*.jpg"}).ExitStatus, 0);
  const TFiles Copied = Contents(T);
  const runner::TRunResult P = T.Run({"-n", "-C", T.Abs("card"), "--undo"});
  EXPECT_EQ(P.ExitStatus, 0) << P.Out;
  EXPECT_NE(P.Out.find("Would undo the run of journal "), std::string::npos) << P.Out;
  EXPECT_NE(P.Out.find("Would remove " + platform::Path("../pics/2002/" + B)), std::string::npos) << P.Out;
  EXPECT_NE(P.Out.find("Would remove the folder " + platform::Path("../pics/2001") + " once it is empty"),
            std::string::npos)
      << P.Out;
  EXPECT_EQ(Contents(T), Copied);
  const runner::TRunResult R = T.Run({"--undo", "-q", "--directory", T.Abs("card")});
  EXPECT_EQ(R.ExitStatus, 0) << R.Out;
  EXPECT_EQ(R.Out, platform::Lines("       2 file(s) restored.\n"));
  EXPECT_EQ(Contents(T),
            (TFiles{{"card/", ""}, {"card/a.jpg", Photo}, {"card/b.jpg", Photo2}, {"pics/", ""}}));
}

// "--undo=list" names every run that can be undone, from any folder,
// newest first; "--undo=RUN" takes one of them back from anywhere.
TEST(UndoSafety, RunsAreListedAndUndoneByNameFromAnyFolder) {
  const TState State;
  const TTree T;
  T.Put("one/a.jpg", Photo);
  T.Put("two/b.jpg", Photo2);
  ASSERT_EQ(T.RunIn("one", {"*.jpg"}).ExitStatus, 0);
  ASSERT_EQ(T.RunIn("two", {"-c", "*.jpg"}).ExitStatus, 0);
  const runner::TRunResult L = T.Run({"--undo=list"});
  EXPECT_EQ(L.ExitStatus, 0);
  const std::vector<std::string> Lines = [&] {
    std::vector<std::string> R;
    for (size_t At = 0, End; (End = L.Out.find('\n', At)) != std::string::npos; At = End + 1)
      R.push_back(L.Out.substr(At, End - At - (End > At && L.Out[End - 1] == '\r' ? 1 : 0)));
    return R;
  }();
  ASSERT_EQ(Lines.size(), 3U) << L.Out;
  EXPECT_EQ(Lines[0], "Runs that can be undone, newest first (undo one with --undo=RUN, from any folder):");
  EXPECT_NE(Lines[1].find("  copy         1 file(s)  " + T.Abs("two")), std::string::npos) << Lines[1];
  EXPECT_NE(Lines[2].find("  rename       1 file(s)  " + T.Abs("one")), std::string::npos) << Lines[2];
  const std::string Older = Lines[2].substr(0, Lines[2].find(' '));
  const runner::TRunResult R = T.Run({"--undo=" + Older});
  EXPECT_EQ(R.ExitStatus, 0) << R.Out;
  EXPECT_TRUE(fs::exists(T.Path() / "one" / "a.jpg")) << R.Out;
  EXPECT_EQ(T.Run({"--undo=list"}).Out.find(Older), std::string::npos);
}

} // namespace

namespace {

// A journal handed over from elsewhere names its own folder: it is undone
// only from there, never from wherever it happens to be given.
TEST(UndoSafety, AJournalFromElsewhereActsOnlyInItsOwnFolder) {
  const TTree StateTree;
  const apptest::TOwnStateFolder Own(StateTree.Path());
  const TTree T;
  T.Put("one/a.jpg", Photo);
  T.Mkdir("two");
  ASSERT_EQ(T.RunIn("one", {"*.jpg"}).ExitStatus, 0);
  const fs::path Store = StateTree.Path() / "snapstamp";
  ASSERT_EQ(std::distance(fs::directory_iterator(Store), fs::directory_iterator()), 1);
  const fs::path Journal = fs::directory_iterator(Store)->path();
  fs::copy_file(Journal, T.Path() / "handed.journal");
  fs::remove(Journal);
  const TFiles Before = Contents(T);
  const runner::TRunResult R = T.RunIn("two", {"--undo=" + T.Abs("handed.journal")});
  EXPECT_EQ(R.ExitStatus, 1);
  EXPECT_NE(R.Out.find("it is a run of " + T.Abs("one") + ", not of this folder"), std::string::npos)
      << R.Out;
  EXPECT_EQ(Contents(T), Before);
  const runner::TRunResult There = T.RunIn("one", {"--undo=" + T.Abs("handed.journal")});
  EXPECT_EQ(There.ExitStatus, 0) << There.Out;
  EXPECT_TRUE(fs::exists(T.Path() / "one" / "a.jpg"));
}

} // namespace

namespace {

// A move into a folder whose target name already holds the photo's bytes
// (an earlier move that stopped before it removed the original) removes
// the original rather than making " (2) "; its undo copies the original
// back and leaves the file it did not make.
TEST(UndoSafety, AMoveOntoItsOwnBytesRemovesTheOriginalAndUndoCopiesItBack) {
  const TState State;
  const TTree T;
  T.Put("card/a.jpg", Photo);
  T.Put("pics/" + A, Photo);
  const TFiles Before = Contents(T);
  const runner::TRunResult R = T.RunIn("card", {"--into=" + T.Abs("pics"), "*.jpg"});
  EXPECT_EQ(R.ExitStatus, 0) << R.Out;
  EXPECT_EQ(Contents(T), (TFiles{{"card/", ""}, {"pics/", ""}, {"pics/" + A, Photo}})) << R.Out;
  const runner::TRunResult U = T.RunIn("card", {"--undo"});
  EXPECT_EQ(U.ExitStatus, 0) << U.Out;
  EXPECT_NE(U.Out.find(platform::Path("../pics/" + A) + " -> a.jpg (a copy: the other stays)"),
            std::string::npos)
      << U.Out;
  EXPECT_EQ(Contents(T), Before);
}

} // namespace
