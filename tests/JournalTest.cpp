// SPDX-License-Identifier: MIT
// The journal through the real executable: --undo takes runs back to the
// exact tree they started from, never replacing anything; a run repairs
// the shot a killed run left split; the state folder is pruned; and a run
// that cannot keep its journal changes nothing.
#include "AppTestTree.h"
#include "ExifFixture.h"
#include "Platform.h"
#include "ScratchState.h"
#include "app/JournalText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using apptest::TTree;
namespace fs = std::filesystem;

const std::string Photo = fixture::JpegWithDateTime("2001:10:05 12:34:56");
const std::string Photo2 = fixture::JpegWithDateTime("2002:02:02 02:02:02");
const std::string D = " 2001-10-05 12-34-56";
const std::string Preview = " file(s) would be restored (dry run: nothing was changed).\n";

using TFiles = std::map<std::string, std::string>;

// Every file below the root with its bytes.
TFiles Contents(const TTree& T) {
  TFiles R;
  for (const std::string& E : T.Entries())
    if (E.back() != '/')
      R[E] = T.Read(E);
  return R;
}

// Shots of every shape: sidecars of both kinds, a photo without any, two
// photos sharing a date, a subfolder, a file that is no photo.
TFiles Library() {
  TFiles F{{"a.jpg", Photo},     {"a.xmp", "<a/>"},         {"a.jpg.xmp", "<a.jpg/>"},
           {"b.JPG", Photo2},    {"b.XMP", "<b/>"},         {"c.jpg", Photo},
           {"sub/d.jpg", Photo}, {"sub/d.jpg.xmp", "<d/>"}, {"notes.txt", "notes"}};
  if (!platform::Windows)
    F["odd\tname\\\n.jpg"] = Photo2; // a journal line must not break on it
  return F;
}

void Build(const TTree& T, const TFiles& Files) {
  for (const auto& [Name, Bytes] : Files)
    T.Put(Name, Bytes);
}

// A folder of its own for the program's state while the object lives.
class TState {
public:
  TState() : Own(Tree.Path()) {}
  // The journals, oldest first.
  std::vector<fs::path> Journals() const {
    std::vector<fs::path> R;
    if (fs::exists(Tree.Path() / "snapstamp"))
      for (const auto& E : fs::directory_iterator(Tree.Path() / "snapstamp"))
        R.push_back(E.path());
    std::sort(R.begin(), R.end());
    return R;
  }
  fs::path Store() const { return Tree.Path() / "snapstamp"; }

private:
  TTree Tree;
  apptest::TOwnStateFolder Own;
};

std::string Undoing(const fs::path& Journal) {
  return "Undoing the run of journal " + Journal.string() + platform::Eol;
}

// ---------------------------------------------------------------------------
// Undo

TEST(Undo, ReturnsEveryKindOfRunToItsStartingTree) {
  const struct {
    const char* Label;
    std::vector<std::vector<std::string>> Runs;
  } Cases[] = {
      {"rename", {{"*.jpg"}}},
      {"recursive rename with a tag as suffix", {{"/r", "/s", "/t:x", "*.jpg"}}},
      {"copy", {{"/c", "/r", "*.jpg"}}},
      {"one file", {{"a.jpg"}}},
      {"copy, then rename the originals", {{"/c", "/t:copy", "*.jpg"}, {"/r", "*.jpg"}}},
      {"rename one, then copy the others", {{"a.jpg"}, {"/c", "/t:y", "*.jpg"}}},
  };
  for (const auto& C : Cases) {
    TState State;
    TTree T;
    Build(T, Library());
    const TFiles Before = Contents(T);
    for (const auto& Args : C.Runs)
      ASSERT_EQ(T.Run(Args).ExitStatus, 0) << C.Label;
    ASSERT_NE(Contents(T), Before) << C.Label;
    const TFiles Done = Contents(T);
    const runner::TRunResult P = T.Run({"-n", "--undo"});
    EXPECT_EQ(P.ExitStatus, 0) << C.Label << P.Out;
    EXPECT_EQ(Contents(T), Done) << C.Label << ": the preview changed something";
    for (size_t Run = 0; Run < C.Runs.size(); ++Run) {
      const runner::TRunResult R = T.Run({"--undo"});
      EXPECT_EQ(R.ExitStatus, 0) << C.Label << R.Out;
    }
    EXPECT_EQ(Contents(T), Before) << C.Label;
  }
}

// More copies than one batch holds, so that done marks reach hundreds of
// shots back: every shot of the journal is marked done, and undo removes
// every copy.
TEST(Undo, ALongCopyRunIsMarkedDoneShotByShotAndUndone) {
  TState State;
  TTree T;
  TFiles Start;
  for (int I = 0; I < 600; ++I) {
    char Date[20];
    std::snprintf(Date, sizeof Date, "2001:10:05 %02d:%02d:%02d", I / 3600, I / 60 % 60, I % 60);
    Start["p" + std::to_string(I) + ".jpg"] = fixture::JpegWithDateTime(Date);
  }
  Build(T, Start);
  ASSERT_EQ(T.Run({"/c", "*.jpg"}).ExitStatus, 0);
  ASSERT_EQ(Contents(T).size(), 2 * Start.size());
  std::string Why;
  const auto Record = app::ReadJournalText(TTree::ReadFile(State.Journals().at(0)), Why);
  ASSERT_TRUE(Record) << Why;
  EXPECT_TRUE(Record->Ended);
  ASSERT_EQ(Record->Shots.size(), Start.size());
  for (const app::TJournalShot& Shot : Record->Shots)
    for (const app::TJournalMove& M : Shot)
      EXPECT_TRUE(M.Done) << M.OldName;
  EXPECT_EQ(T.Run({"--undo"}).ExitStatus, 0);
  EXPECT_EQ(Contents(T), Start);
}

TEST(Undo, ShowsWhatItDoesAndGoesOneRunFurtherBackEachTime) {
  TState State;
  TTree T;
  Build(T, {{"a.jpg", Photo}, {"a.xmp", "<a/>"}});
  ASSERT_EQ(T.Run({"*.jpg"}).ExitStatus, 0);
  T.Put("b.jpg", Photo2);
  ASSERT_EQ(T.Run({"*.jpg"}).ExitStatus, 0);
  const std::vector<fs::path> J = State.Journals();
  ASSERT_EQ(J.size(), 2U);
  const std::string B = "b 2002-02-02 02-02-02.jpg";

  const runner::TRunResult P = T.Run({"-n", "--undo"});
  EXPECT_EQ(P.Out, "Would undo the run of journal " + J[1].string() + platform::Eol +
                       platform::Lines(B + " -> b.jpg\n       1" + Preview));
  // An older run by its journal's name, then the newest one left.
  const runner::TRunResult Older = T.Run({"--undo=" + J[0].filename().string()});
  EXPECT_EQ(Older.Out, Undoing(J[0]) + platform::Lines("a" + D + ".jpg -> a.jpg\na" + D +
                                                       ".xmp -> a.xmp\n       2 file(s) restored.\n"));
  const runner::TRunResult Newer = T.Run({"--undo"});
  EXPECT_EQ(Newer.Out, Undoing(J[1]) + platform::Lines(B + " -> b.jpg\n       1 file(s) restored.\n"));
  EXPECT_EQ(Contents(T), (TFiles{{"a.jpg", Photo}, {"a.xmp", "<a/>"}, {"b.jpg", Photo2}}));
  const runner::TRunResult None = T.Run({"--undo"});
  EXPECT_EQ(None.Out, platform::Lines("Error, can't undo: no finished run of " + T.Path().string() +
                                      " is left to undo (--undo=list shows the runs that can be undone)\n"));
  EXPECT_EQ(None.ExitStatus, 1);
  // The undo runs keep journals of their own, which are never undone.
  EXPECT_EQ(State.Journals().size(), 4U);
}

// A run on files outside its start folder is undone from where it started.
TEST(Undo, ARunOnFilesOutsideItsFolderIsUndoneFromWhereItStarted) {
  TState State;
  TTree T;
  Build(T, {{"a.jpg", Photo}, {"a.xmp", "<a/>"}, {"in/b.jpg", Photo2}});
  const TFiles Before = Contents(T);
  ASSERT_EQ(T.Run({"-C", "in", platform::Path("../a.jpg")}).ExitStatus, 0);
  ASSERT_TRUE(fs::exists(T.Path() / ("a" + D + ".xmp")));
  EXPECT_EQ(T.Run({"--undo"}).ExitStatus, 1);
  EXPECT_EQ(T.RunIn("in", {"--undo"}).ExitStatus, 0);
  EXPECT_EQ(Contents(T), Before);
}

// Whatever appeared or changed since the run stays; the rest is undone.
TEST(Undo, NeverReplacesNorRemovesAChangedCopyAndUndoesTheRest) {
  TState State;
  TTree T;
  Build(T, {{"a.jpg", Photo}, {"a.xmp", "<a/>"}, {"b.jpg", Photo2}, {"c.jpg", Photo2}});
  ASSERT_EQ(T.Run({"/c", "b.jpg"}).ExitStatus, 0);
  ASSERT_EQ(T.Run({"/c", "/t:c", "c.jpg"}).ExitStatus, 0);
  ASSERT_EQ(T.Run({"a.jpg"}).ExitStatus, 0);
  T.Put("a.jpg", "a newcomer");
  T.Put("b 2002-02-02 02-02-02.jpg", Photo2 + "edited");
  fs::remove(T.Path() / "c 2002-02-02 02-02-02.jpg");

  const runner::TRunResult A = T.Run({"--undo"});
  EXPECT_EQ(A.ExitStatus, 1);
  EXPECT_NE(
      A.Out.find(platform::Lines("Error, can't rename a" + D + ".jpg back to a.jpg: the name is taken\n")),
      std::string::npos)
      << A.Out;
  EXPECT_NE(A.Out.find(platform::Lines("a" + D + ".xmp -> a.xmp\n       1 file(s) restored.\n")),
            std::string::npos)
      << A.Out;
  const runner::TRunResult C = T.Run({"--undo"}); // a copy removed since: nothing left to do
  EXPECT_EQ(C.ExitStatus, 0) << C.Out;
  const runner::TRunResult B = T.Run({"--undo"});
  EXPECT_EQ(B.ExitStatus, 1);
  EXPECT_NE(
      B.Out.find(platform::Lines("Error, can't remove the copy b 2002-02-02 02-02-02.jpg: it changed since "
                                 "it was copied\n")),
      std::string::npos)
      << B.Out;
  EXPECT_EQ(Contents(T), (TFiles{{"a.jpg", "a newcomer"},
                                 {"a" + D + ".jpg", Photo},
                                 {"a.xmp", "<a/>"},
                                 {"b.jpg", Photo2},
                                 {"b 2002-02-02 02-02-02.jpg", Photo2 + "edited"},
                                 {"c.jpg", Photo2}}));
}

// A journal is input: one that names anything outside its folder is
// refused whole, and nothing is touched.
TEST(Undo, RefusesAJournalWhoseNamesLeaveItsFolder) {
  TState State;
  TTree T;
  Build(T, {{"in/a 1.jpg", Photo}, {"victim.jpg", "keep me"}});
  const TFiles Before = Contents(T);
  const std::string Up = platform::Path("../");
  const struct {
    std::string Old, New;
  } Moves[] = {
      {Up + "escaped.jpg", "a 1.jpg"},                    // undo would take a file out
      {"a.jpg", Up + "victim.jpg"},                       // or bring one in
      {platform::Path("x/../../escaped.jpg"), "a 1.jpg"}, // through a part
      {T.Abs("escaped.jpg"), "a 1.jpg"},                  // by an absolute name
  };
  fs::create_directories(State.Store());
  for (const auto& M : Moves) {
    std::string Text = app::JournalHeader(T.Abs("in"), T.Abs("in"), app::TRunKind::Rename);
    app::AppendShot(Text, {app::TJournalMove{app::TJournalOp::Rename, M.Old, M.New, {}, false}});
    app::AppendDone(Text, 0);
    const fs::path Journal = State.Store() / "hostile.journal";
    std::ofstream(Journal, std::ios::binary) << Text << "end\n";
    const runner::TRunResult R = T.Run({"--undo=" + Journal.string()});
    EXPECT_EQ(R.ExitStatus, 1) << M.Old;
    EXPECT_EQ(
        R.Out.rfind("Error, can't undo the run of journal " + Journal.string() + ": a name leaves the folder",
                    0),
        0U)
        << R.Out;
    EXPECT_EQ(Contents(T), Before) << M.Old;
  }
}

#ifndef _WIN32
// Every entry below Root, links not followed: its kind, owner and mode,
// and a file's bytes or a link's target.
TFiles Snapshot(const fs::path& Root) {
  TFiles R;
  for (const auto& E : fs::recursive_directory_iterator(Root)) {
    struct stat St {};
    ::lstat(E.path().c_str(), &St);
    std::string What = std::to_string(St.st_uid) + " " + std::to_string(St.st_mode) + " ";
    if (E.is_symlink())
      What += fs::read_symlink(E.path()).string();
    else if (E.is_regular_file())
      What += TTree::ReadFile(E.path());
    R[E.path().string()] = What;
  }
  return R;
}

// Where a hostile journal is planted: a state folder of the test's own,
// the journal a real run made there (so that its name is the start
// folder's), and the files it names.
struct THostile {
  TState State;
  TTree T;
  fs::path Journal;
};

// A journal of a rename of a.jpg and a.xmp to b.*, with the names in
// Folder given with Prefix. The disk shows the shot split when Ended is
// false and done when true: acted on, the journal would rename files.
std::string RenameJournal(const std::string& Folder, const std::string& Start, const std::string& Prefix,
                          bool Ended) {
  std::string R = app::JournalHeader(Folder, Start, app::TRunKind::Rename);
  R += "shot\nR\t" + Prefix + "a.jpg\t" + Prefix + "b.jpg\nR\t" + Prefix + "a.xmp\t" + Prefix + "b.xmp\n";
  return Ended ? R + "done\t0\ndone\t1\nend\n" : R;
}

enum class THow : uint8_t { Recovery, Undo, UndoFile };

std::vector<std::string> Command(THow How, const fs::path& Journal) {
  switch (How) {
  case THow::Recovery:
    return {"*.jpg"};
  case THow::Undo:
    return {"--undo"};
  default:
    return {"--undo=" + Journal.string()};
  }
}

// A journal anyone but the user could have written, or one that reaches
// beyond its folder, is never acted on: the run stops before it changes
// anything, in the photos' folder or in the state folder.
TEST(Recovery, ActsOnNoJournalThatIsNotTheUsersAloneNorLeavesItsFolder) {
  const std::string Mine = "is not yours alone: ";
  const std::string NotPlain = "its folder is not a plain absolute folder";
  using TText = std::function<std::string(const fs::path& Dir, bool Ended)>;
  const TText Honest = [](const fs::path& Dir, bool Ended) { return RenameJournal(Dir, Dir, "", Ended); };
  const auto Nothing = [](THostile&) {};
  const struct {
    const char* Label;
    TText Text;
    std::function<void(THostile&)> Plant;
    std::string Said;
    bool NeedsRoot = false;
  } Cases[] = {
      {"journal of another user", Honest,
       [](THostile& H) { ASSERT_EQ(::chown(H.Journal.c_str(), 65534, 65534), 0); },
       Mine + "it belongs to another user", true},
      {"state folder of another user", Honest,
       [](THostile& H) { ASSERT_EQ(::chown(H.State.Store().c_str(), 65534, 65534), 0); },
       Mine + "it belongs to another user", true},
      {"state folder anyone may write", Honest,
       [](THostile& H) { fs::permissions(H.State.Store(), fs::perms::all); },
       Mine + "it can be written by others"},
      {"journal the group may write", Honest,
       [](THostile& H) { fs::permissions(H.Journal, fs::perms::group_write, fs::perm_options::add); },
       Mine + "it can be written by others"},
      {"state folder through a link", Honest,
       [](THostile& H) {
         const fs::path Real = H.State.Store().parent_path() / "elsewhere";
         fs::rename(H.State.Store(), Real);
         fs::create_directory_symlink(Real, H.State.Store());
       },
       Mine + "it is a symbolic link"},
      {"journal through a link", Honest,
       [](THostile& H) {
         const fs::path Real = H.State.Store().parent_path() / "elsewhere.journal";
         fs::rename(H.Journal, Real);
         fs::create_symlink(Real, H.Journal);
       },
       Mine + "it is a symbolic link"},
      {"names with ..",
       [](const fs::path& Dir, bool Ended) {
         return RenameJournal(Dir, Dir, "../" + Dir.filename().string() + "/", Ended);
       },
       Nothing, "a name leaves the folder"},
      {"folder with a . part",
       [](const fs::path& Dir, bool Ended) {
         return RenameJournal(Dir.parent_path() / "." / Dir.filename(), Dir, "", Ended);
       },
       Nothing, NotPlain},
      {"folder with a doubled separator",
       [](const fs::path& Dir, bool Ended) {
         return RenameJournal(Dir.parent_path().string() + "//" + Dir.filename().string(), Dir, "", Ended);
       },
       Nothing, NotPlain},
      {"folder with a trailing separator",
       [](const fs::path& Dir, bool Ended) { return RenameJournal(Dir.string() + "/", Dir, "", Ended); },
       Nothing, NotPlain},
  };
  int Skipped = 0;
  for (const THow How : {THow::Recovery, THow::Undo, THow::UndoFile})
    for (const auto& C : Cases) {
      const std::string Label = std::string(C.Label) + ": " + Command(How, "FILE").front();
      if (C.NeedsRoot && ::geteuid() != 0) {
        ++Skipped;
        continue;
      }
      THostile H;
      H.T.Put("seed.jpg", Photo2);
      ASSERT_EQ(H.T.Run({"seed.jpg"}).ExitStatus, 0);
      H.Journal = H.State.Journals().at(0);
      const bool Ended = How != THow::Recovery;
      Build(H.T, {{"b.jpg", Photo}, {Ended ? "b.xmp" : "a.xmp", "<a/>"}});
      std::ofstream(H.Journal, std::ios::binary | std::ios::trunc) << C.Text(H.T.Path(), Ended);
      C.Plant(H);
      const TFiles Before = Snapshot(H.T.Path());
      const TFiles StateBefore = Snapshot(H.State.Store().parent_path());
      const runner::TRunResult R = H.T.Run(Command(How, H.Journal));
      EXPECT_EQ(Snapshot(H.T.Path()), Before) << Label << ": " << R.Out;
      EXPECT_EQ(Snapshot(H.State.Store().parent_path()), StateBefore) << Label << ": " << R.Out;
      EXPECT_TRUE(R.Out.starts_with("Error, ")) << Label << ": " << R.Out;
      // Whose the journals are is asked before anything runs; what a
      // journal says, by recovery before the run and by undo as it reads
      // it: plain --undo passes over one that is no journal, as over one
      // of another folder.
      const bool Owner = C.Said.starts_with(Mine);
      EXPECT_EQ(R.ExitStatus, Owner || How == THow::Recovery ? 2 : 1) << Label << ": " << R.Out;
      if (How != THow::Undo || Owner) {
        EXPECT_NE(R.Out.find(C.Said), std::string::npos) << Label << ": " << R.Out;
      }
    }
  if (Skipped > 0)
    GTEST_SKIP() << "not root, so no file can be given to another user: " << Skipped << " cases left out";
}
#endif

// ---------------------------------------------------------------------------
// Recovery

// The moves of the journal's first shot: relative old and new names.
std::vector<std::pair<std::string, std::string>> ShotMoves(const std::string& Journal) {
  std::vector<std::pair<std::string, std::string>> R;
  std::istringstream In(Journal);
  for (std::string Line; std::getline(In, Line);)
    if (Line.rfind("R\t", 0) == 0 || Line.rfind("C\t", 0) == 0) {
      const size_t Tab = Line.find('\t', 2);
      R.emplace_back(Line.substr(2, Tab - 2), Line.substr(Tab + 1, Line.find('\t', Tab + 1) - Tab - 1));
    }
  return R;
}

// A run killed after Done of its shot's moves: the journal holds the shot's
// lines and nothing after; the tree has the first Done moves carried out.
// The next run makes the shot whole, and an undo then returns the tree to
// where it started.
TEST(Recovery, MakesTheShotWholeWhereverTheRunWasKilled) {
  const TFiles Start{{"p.jpg", Photo}, {"p.xmp", "<p/>"}, {"p.jpg.xmp", "<p.jpg/>"}, {"q.jpg", Photo2}};
  const std::string Finished = "Finished the shot of p.jpg that an interrupted run left split";
  for (const bool Copy : {false, true})
    for (size_t Done = 0; Done <= 3; ++Done) {
      const std::string Label =
          std::string(Copy ? "copy" : "rename") + ", moves done: " + std::to_string(Done);
      TState State;
      TTree T;
      Build(T, Start);
      ASSERT_EQ(T.Run(Copy ? std::vector<std::string>{"/c", "p.jpg"} : std::vector<std::string>{"p.jpg"})
                    .ExitStatus,
                0);
      const TFiles Whole = Contents(T);
      const fs::path Journal = State.Journals().at(0);
      const std::string Text = TTree::ReadFile(Journal);
      const auto Moves = ShotMoves(Text);
      ASSERT_EQ(Moves.size(), 3U) << Text;
      std::ofstream(Journal, std::ios::binary | std::ios::trunc) << Text.substr(0, Text.find("done\t"));
      for (size_t I = Done; I < Moves.size(); ++I)
        Copy ? (void)fs::remove(T.Path() / Moves[I].second)
             : fs::rename(T.Path() / Moves[I].second, T.Path() / Moves[I].first);

      const runner::TRunResult R = T.Run({"*.none"});
      const bool Split = Done != 0 && Done != 3;
      EXPECT_EQ(R.Out.rfind(platform::Lines(Finished + "\n"), 0) == 0, Split) << Label << ": " << R.Out;
      EXPECT_EQ(Contents(T), Done == 0 ? Start : Whole) << Label;
      EXPECT_TRUE(TTree::ReadFile(Journal).ends_with("end\n")) << Label;
      EXPECT_EQ(T.Run({"--undo"}).ExitStatus, 0) << Label;
      EXPECT_EQ(Contents(T), Start) << Label;
    }
}

// Renames p.jpg with its sidecar, then cuts the journal before its done
// marks, as a kill after the moves would have left it; returns the cut text.
std::string CutBeforeTheDoneMarks(const TTree& T, const TState& State) {
  EXPECT_EQ(T.Run({"p.jpg"}).ExitStatus, 0);
  const fs::path Journal = State.Journals().at(0);
  const std::string Text = TTree::ReadFile(Journal);
  const std::string Cut = Text.substr(0, Text.find("done\t"));
  std::ofstream(Journal, std::ios::binary | std::ios::trunc) << Cut;
  return Cut;
}

// A name the rest of the shot needs was taken meanwhile: the moves done go
// back instead.
TEST(Recovery, RollsBackAShotThatCannotBeFinished) {
  TState State;
  TTree T;
  Build(T, {{"p.jpg", Photo}, {"p.xmp", "<p/>"}});
  CutBeforeTheDoneMarks(T, State);
  fs::rename(T.Path() / ("p" + D + ".xmp"), T.Path() / "p.xmp");
  T.Put("p" + D + ".xmp", "a stranger");
  const runner::TRunResult R = T.Run({"*.none"});
  EXPECT_EQ(
      R.Out.rfind(platform::Lines("Rolled back the shot of p.jpg that an interrupted run left split\n"), 0),
      0U)
      << R.Out;
  EXPECT_EQ(Contents(T), (TFiles{{"p.jpg", Photo}, {"p.xmp", "<p/>"}, {"p" + D + ".xmp", "a stranger"}}));
}

#ifndef _WIN32
// A journal without its end line may belong to a run still under way: one
// that a process holds is left alone.
TEST(Recovery, LeavesTheJournalOfARunUnderWayAlone) {
  TState State;
  TTree T;
  Build(T, {{"p.jpg", Photo}, {"p.xmp", "<p/>"}});
  const std::string Cut = CutBeforeTheDoneMarks(T, State);
  const fs::path Journal = State.Journals().at(0);
  fs::rename(T.Path() / ("p" + D + ".xmp"), T.Path() / "p.xmp");
  const TFiles Split = Contents(T);
  const int Fd = ::open(Journal.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(Fd, 0);
  ASSERT_EQ(::flock(Fd, LOCK_EX), 0);
  T.Run({"*.none"});
  ::close(Fd);
  EXPECT_EQ(Contents(T), Split);
  EXPECT_EQ(TTree::ReadFile(Journal), Cut);
  EXPECT_NE(T.Run({"*.none"}).Out.find("Finished the shot of p.jpg"), std::string::npos);
}
#endif

// A full disk stops a journal's write in the middle of a line. What is
// appended later (recovery's end line, undo's mark) must start on a line
// of its own, or the journal could never be read again.
TEST(Recovery, CutsATornLastLineBeforeItAppends) {
  const TFiles Start{{"p.jpg", Photo}, {"p.xmp", "<p/>"}};
  const struct {
    const char* Label;
    std::string Torn;
  } Cases[] = {
      {"a move line", "R\tq.jpg\tq_to_f"},
      {"a done mark", "don"},
      {"a shot line", "sh"},
  };
  for (const auto& C : Cases) {
    TState State;
    TTree T;
    Build(T, Start);
    CutBeforeTheDoneMarks(T, State);
    const fs::path Journal = State.Journals().at(0);
    std::ofstream(Journal, std::ios::binary | std::ios::app) << C.Torn;
    fs::rename(T.Path() / ("p" + D + ".xmp"), T.Path() / "p.xmp");
    const runner::TRunResult R = T.Run({"*.none"});
    EXPECT_NE(R.Out.find("Finished the shot of p.jpg"), std::string::npos) << C.Label << ": " << R.Out;
    std::string Why;
    const auto Record = app::ReadJournalText(TTree::ReadFile(Journal), Why);
    ASSERT_TRUE(Record) << C.Label << ": " << Why;
    EXPECT_TRUE(Record->Ended) << C.Label;
    // Torn again after its end: undo's mark must not run on from it either.
    std::ofstream(Journal, std::ios::binary | std::ios::app) << C.Torn;
    const runner::TRunResult U = T.Run({"--undo"});
    EXPECT_EQ(U.ExitStatus, 0) << C.Label << ": " << U.Out;
    EXPECT_EQ(Contents(T), Start) << C.Label;
    const auto Undone = app::ReadJournalText(TTree::ReadFile(Journal), Why);
    ASSERT_TRUE(Undone) << C.Label << ": " << Why;
    EXPECT_TRUE(Undone->Undone) << C.Label;
  }
}

// ---------------------------------------------------------------------------
// The state folder

// Only journals that can no longer be undone make room: an undone run's,
// an undo's own, one that is no journal. Runs that can still be undone,
// and unfinished ones, stay whatever their number.
TEST(JournalStore, KeepsTheLastFiftySpentAndEveryUndoableOrUnfinishedOne) {
  TState State;
  TTree T;
  T.Put("a.jpg", Photo);
  fs::create_directories(State.Store());
  const auto Old = [&](int I) {
    return State.Store() /
           ("20000101T000000." + std::to_string(100000000 + I) + "Z-1-0000000000000000.journal");
  };
  const std::string X = platform::RootPath("x");
  const std::string Rename = app::JournalHeader(X, X, app::TRunKind::Rename);
  const std::string Undo = app::JournalHeader(X, X, app::TRunKind::Undo);
  std::ofstream(Old(0), std::ios::binary) << Rename; // a killed run's, of another folder
  for (int I = 1; I <= 30; ++I)
    std::ofstream(Old(I), std::ios::binary) << Rename << "end\n";
  for (int I = 31; I <= 85; ++I)
    std::ofstream(Old(I), std::ios::binary) << (I % 3 == 0   ? Rename + "end\nundone\n"
                                                : I % 3 == 1 ? Undo + "end\n"
                                                             : "no journal\nend\n");
  ASSERT_EQ(T.Run({"a.jpg"}).ExitStatus, 0);
  const std::vector<fs::path> Left = State.Journals();
  ASSERT_EQ(Left.size(), 1U + 30U + 50U + 1U);
  for (int I = 0; I <= 30; ++I)
    EXPECT_EQ(Left[static_cast<size_t>(I)], Old(I));
  EXPECT_EQ(Left[31], Old(36));
  EXPECT_EQ(Left[80], Old(85));
  EXPECT_NE(TTree::ReadFile(Left[81]).find("a.jpg"), std::string::npos);
}

// Every undo keeps a journal of its own: those must never push out the
// runs still to be undone.
TEST(JournalStore, AsManyUndosAsRunsRestoreEveryRun) {
  constexpr int Runs = 60;
  TState State;
  TTree T;
  TFiles Start;
  for (int I = 0; I < Runs; ++I)
    Start["p" + std::to_string(I) + ".jpg"] = Photo;
  Build(T, Start);
  for (int I = 0; I < Runs; ++I)
    ASSERT_EQ(T.Run({"p" + std::to_string(I) + ".jpg"}).ExitStatus, 0) << I;
  for (int I = 0; I < Runs; ++I) {
    const runner::TRunResult R = T.Run({"--undo"});
    ASSERT_EQ(R.ExitStatus, 0) << I << ": " << R.Out;
  }
  EXPECT_EQ(Contents(T), Start);
}

TEST(JournalStore, NoJournalWithNoJournalOrADryRun) {
  TState State;
  TTree T;
  Build(T, {{"a.jpg", Photo}, {"b.jpg", Photo2}});
  EXPECT_EQ(T.Run({"-n", "*.jpg"}).ExitStatus, 0);
  EXPECT_EQ(T.Run({"--no-journal", "a.jpg"}).ExitStatus, 0);
  EXPECT_EQ(T.Run({"/i", "b.jpg"}).ExitStatus, 0);
  EXPECT_TRUE(State.Journals().empty());
  EXPECT_EQ(T.Run({"--undo"}).ExitStatus, 1);
  EXPECT_TRUE(fs::exists(T.Path() / ("a" + D + ".jpg")));
}

// No record, no move: the run stops before its first shot.
// A copy run writes the lines of a batch of copies just before it names
// the first of them: when the journal cannot take them, no copy is named
// without its line.
TEST(JournalStore, ACopyIsNamedOnlyOnceItsShotIsOnRecord) {
  if (!platform::HasResourceLimits)
    GTEST_SKIP() << "no file-size limit for one process on this platform";
  TState State;
  TTree T;
  TFiles Start;
  for (int I = 0; I < 40; ++I)
    Start["p" + std::to_string(I) + ".jpg"] = I % 2 == 0 ? Photo : Photo2;
  Build(T, Start);
  const runner::TRunResult R = T.Run({"/c", "*.jpg"}, {.FileSize = 2048});
  EXPECT_EQ(R.ExitStatus, 1);
  EXPECT_NE(R.Out.find("Error, can't write the journal "), std::string::npos) << R.Out;
  const std::string Text = TTree::ReadFile(State.Journals().at(0));
  for (const auto& [Name, Bytes] : Contents(T))
    EXPECT_TRUE(Start.contains(Name) || Text.find("\t" + Name + "\t") != std::string::npos)
        << Name << " is not on record";
}

TEST(JournalStore, ARunThatCannotWriteItsJournalChangesNothing) {
  TTree T;
  Build(T, {{"a.jpg", Photo}, {"a.xmp", "<a/>"}});
  TTree StateParent;
  StateParent.Put("state", "a file, not a folder");
  apptest::TOwnStateFolder Own(StateParent.Path() / "state");
  const TFiles Before = Contents(T);
  const runner::TRunResult R = T.Run({"*.jpg"});
  EXPECT_EQ(R.ExitStatus, 1);
  EXPECT_EQ(R.Out.rfind("Error, can't write the journal ", 0), 0U) << R.Out;
  EXPECT_NE(R.Out.find("(--no-journal runs without one)"), std::string::npos) << R.Out;
  EXPECT_EQ(Contents(T), Before);
  EXPECT_EQ(T.Run({"--no-journal", "*.jpg"}).ExitStatus, 0);
}

} // namespace
