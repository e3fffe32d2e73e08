// SPDX-License-Identifier: MIT
// Runs killed right after each step that changes the disk, walked over
// every step of a small tree, the same way each time: then the same
// command again, then --undo until no run is left. After the kill no
// photo's bytes are lost; after the second run the tree is what one
// uninterrupted run makes of it (every photo once, every shot whole, no
// unfinished copy); after the undo it is the tree the first run started
// from, name for name and byte for byte.
#include "KillWalk.h"

#include "AppTestTree.h"
#include "ExifFixture.h"
#include "OtherFolder.h"
#include "ScratchState.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace killwalk {

namespace {

using apptest::TTree;
namespace fs = std::filesystem;
using TFiles = std::map<std::string, std::string>;

// Three shots of their own dates: a photo with both kinds of sidecar, a
// photo alone, a photo with one sidecar; and a file of no shot.
void BuildShots(const TTree& T, const std::string& Sub) {
  const std::string Dir = Sub.empty() ? "" : Sub + "/";
  T.Put(Dir + "p1.jpg", fixture::JpegWithDateTime("2001:10:05 12:34:56"));
  T.Put(Dir + "p1.xmp", "<p1/>");
  T.Put(Dir + "p1.jpg.xmp", "<p1.jpg/>");
  T.Put(Dir + "p2.jpg", fixture::JpegWithDateTime("2002:02:02 02:02:02"));
  T.Put(Dir + "p3.jpg", fixture::JpegWithDateTime("2003:03:03 03:03:03"));
  T.Put(Dir + "p3.xmp", "<p3/>");
  T.Put(Dir + "notes.txt", "not a photo");
}

// Every entry below the tree and the other folder, by name, a file with
// its bytes; the other folder's under "other/", folders ending in "/".
TFiles Snapshot(const TTree& T, const fs::path& Other) {
  TFiles R;
  for (const std::string& E : T.Entries())
    R[E] = E.back() == '/' ? std::string() : T.Read(E);
  if (!Other.empty())
    for (auto It = fs::recursive_directory_iterator(Other); It != fs::recursive_directory_iterator(); ++It) {
      const std::string Name = "other/" + It->path().lexically_relative(Other).generic_string();
      if (It->is_directory())
        R[Name + "/"] = "";
      else
        R[Name] = TTree::ReadFile(It->path());
    }
  return R;
}

// The names whose bytes differ between A and B, or that only one has.
std::string Differences(const TFiles& A, const TFiles& B) {
  std::string R;
  for (const auto& [Name, Bytes] : A)
    if (const auto It = B.find(Name); It == B.end() || It->second != Bytes)
      R += " " + Name + (It == B.end() ? " (only before)" : " (other bytes)");
  for (const auto& [Name, Bytes] : B)
    if (!A.contains(Name))
      R += " " + Name + " (only after)";
  return R;
}

std::multiset<std::string> Bytes(const TFiles& Files) {
  std::multiset<std::string> R;
  for (const auto& [Name, B] : Files)
    R.insert(B);
  return R;
}

std::vector<std::string> ArgsFor(const TKillCase& C, const fs::path& Other) {
  std::vector<std::string> R = C.Args;
  for (std::string& A : R)
    if (const size_t At = A.find("@OTHER"); At != std::string::npos)
      A.replace(At, 6, Other.string());
  return R;
}

// Runs the killing build with N: true when the kill came.
bool RunKilledAfter(const TKillCase& C, const TTree& T, const std::vector<std::string>& Args, int N) {
  std::vector<std::string> Sh{
      "-c", "SNAPSTAMP_KILL_AFTER=" + std::to_string(N) + " \"$0\" \"$@\" >/dev/null; echo \"status $?\"",
      C.Exe};
  Sh.insert(Sh.end(), Args.begin(), Args.end());
  const runner::TRunResult R = runner::RunProgram("/bin/sh", Sh, T.Path());
  EXPECT_TRUE(R.Out == "status 137\n" || R.Out == "status 0\n") << C.Label << ", step " << N << ": " << R.Out;
  return R.Out == "status 137\n";
}

// What one uninterrupted run makes of the tree.
TFiles Reference(const TKillCase& C, const fs::path& Parent) {
  const TTree T(Parent);
  const apptest::TOtherFolder Other(Parent);
  BuildShots(T, "");
  EXPECT_EQ(T.Run(ArgsFor(C, Other.Path())).ExitStatus, 0) << C.Label;
  return Snapshot(T, Other.Path());
}

// Undoes every run of the tree, the newest first.
void UndoAll(const TTree& T, const std::string& Label) {
  for (int Run = 0; Run < 4; ++Run) {
    const runner::TRunResult R = runner::RunProgram(SNAPSTAMP_EXE, {"--undo"}, T.Path());
    if (R.Out.find("no finished run") != std::string::npos)
      return;
    EXPECT_EQ(R.ExitStatus, 0) << Label << "\n" << R.Out;
  }
  ADD_FAILURE() << Label << ": runs left to undo";
}

} // namespace

// Kills the case's run after each of its steps in turn; returns how many
// runs were killed.
int WalkKills(const TKillCase& C, const fs::path& Parent) {
  const TFiles Expected = Reference(C, Parent);
  int Killed = 0;
  for (int N = 1; N < 400; ++N) {
    const TTree State;
    const apptest::TOwnStateFolder OwnState(State.Path());
    const TTree T(Parent);
    const apptest::TOtherFolder Other(Parent);
    if (C.Other && Other.Path().empty())
      return Killed;
    BuildShots(T, "");
    const TFiles Before = Snapshot(T, Other.Path());
    const std::vector<std::string> Args = ArgsFor(C, Other.Path());
    const std::string Label = std::string(C.Label) + ", killed after step " + std::to_string(N);
    if (!RunKilledAfter(C, T, Args, N))
      return Killed;
    ++Killed;
    const std::multiset<std::string> Kept = Bytes(Snapshot(T, Other.Path()));
    for (const auto& [Name, B] : Before)
      EXPECT_TRUE(Kept.contains(B)) << Label << ": the bytes of " << Name << " are lost";
    const runner::TRunResult Again = T.Run(Args);
    EXPECT_EQ(Again.ExitStatus, 0) << Label << "\n" << Again.Out;
    EXPECT_EQ(Differences(Expected, Snapshot(T, Other.Path())), "") << Label << "\n" << Again.Out;
    UndoAll(T, Label);
    EXPECT_EQ(Differences(Before, Snapshot(T, Other.Path())), "") << Label << ": the undo is not exact";
  }
  ADD_FAILURE() << C.Label << ": the run never ended";
  return Killed;
}

// Kills the undo of the case's whole run after each of its steps in turn;
// undo again then gives back the tree the run started from.
int WalkUndoKills(const TKillCase& C) {
  int Killed = 0;
  for (int N = 1; N < 400; ++N) {
    const TTree State;
    const apptest::TOwnStateFolder OwnState(State.Path());
    const TTree T;
    const apptest::TOtherFolder Other(T.Path());
    if (C.Other && Other.Path().empty())
      return Killed;
    BuildShots(T, "");
    const TFiles Before = Snapshot(T, Other.Path());
    const std::string Label = std::string(C.Label) + ", undo killed after step " + std::to_string(N);
    EXPECT_EQ(T.Run(ArgsFor(C, Other.Path())).ExitStatus, 0) << Label;
    if (!RunKilledAfter(C, T, {"--undo"}, N))
      return Killed;
    ++Killed;
    UndoAll(T, Label);
    EXPECT_EQ(Differences(Before, Snapshot(T, Other.Path())), "") << Label << ": the undo is not exact";
  }
  ADD_FAILURE() << C.Label << ": the undo never ended";
  return Killed;
}

// The lines an undo prints about files, with a preview's "Would remove"
// read as "Removed".
std::set<std::string> FileLines(const std::string& Out) {
  std::set<std::string> R;
  for (size_t At = 0, End; (End = Out.find('\n', At)) != std::string::npos; At = End + 1) {
    std::string Line = Out.substr(At, End - At);
    if (Line.starts_with("Would remove ") && !Line.starts_with("Would remove the folder"))
      Line = "Removed " + Line.substr(13);
    if (Line.starts_with("Removed ") || Line.find(" -> ") != std::string::npos)
      R.insert(Line);
  }
  return R;
}

// After a kill at each step, "-n --undo" shows the very moves "--undo"
// then takes back.
int WalkPreviews(const TKillCase& C) {
  int Killed = 0;
  for (int N = 1; N < 400; ++N) {
    const TTree State;
    const apptest::TOwnStateFolder OwnState(State.Path());
    const TTree T;
    BuildShots(T, "");
    const std::string Label = std::string(C.Label) + ", killed after step " + std::to_string(N);
    if (!RunKilledAfter(C, T, C.Args, N))
      return Killed;
    ++Killed;
    const runner::TRunResult Preview = runner::RunProgram(SNAPSTAMP_EXE, {"-n", "--undo"}, T.Path());
    const runner::TRunResult Undo = runner::RunProgram(SNAPSTAMP_EXE, {"--undo"}, T.Path());
    EXPECT_EQ(FileLines(Preview.Out), FileLines(Undo.Out)) << Label << "\n" << Preview.Out << Undo.Out;
  }
  ADD_FAILURE() << C.Label << ": the run never ended";
  return Killed;
}

} // namespace killwalk

namespace {

using killwalk::TKillCase;

// A preview after a kill shows what the undo then does.
TEST(KillAtEveryStep, APreviewAfterAKillShowsWhatTheUndoDoes) {
  const TKillCase Cases[] = {{"rename", {"*.jpg"}}, {"copy", {"/c", "*.jpg"}}};
  for (const TKillCase& C : Cases)
    RecordProperty(std::string("Killed ") + C.Label, killwalk::WalkPreviews(C));
}

// An undo killed at any step: the next undo finishes it, exactly.
TEST(KillAtEveryStep, UndosAreWholeAfterTheNextUndo) {
  const TKillCase Cases[] = {
      {"undo of a rename", {"*.jpg"}},
      {"undo of a copy", {"/c", "*.jpg"}},
      {"undo of a move onto another file system", {"--into=@OTHER/%Y", "*.jpg"}, true},
  };
  for (const TKillCase& C : Cases)
    RecordProperty(std::string("Killed ") + C.Label, killwalk::WalkUndoKills(C));
}

TEST(KillAtEveryStep, RunsAreWholeAfterTheSameCommandAndUndoExact) {
  const TKillCase Cases[] = {
      {"rename in place", {"*.jpg"}},
      {"copy in place", {"/c", "*.jpg"}},
      {"move into dated folders", {"--into=out/%Y", "*.jpg"}},
      {"move onto another file system", {"--into=@OTHER/%Y", "*.jpg"}, true},
      {"copy onto another file system", {"/c", "--into=@OTHER/%Y", "*.jpg"}, true},
      {"rename on a bare file system", {"*.jpg"}, false, SNAPSTAMP_KILL_BARE_FS_EXE},
      {"copy on a bare file system", {"/c", "*.jpg"}, false, SNAPSTAMP_KILL_BARE_FS_EXE},
      {"move on a bare file system", {"--into=out/%Y", "*.jpg"}, false, SNAPSTAMP_KILL_BARE_FS_EXE},
  };
  for (const TKillCase& C : Cases) {
    const int Killed = killwalk::WalkKills(C);
    RecordProperty(std::string("Killed ") + C.Label, Killed);
    if (!C.Other) {
      EXPECT_GT(Killed, 3) << C.Label << ": the run has too few steps to be walked";
    }
  }
}

// The same moves the other way, from a tmpfs onto the scratch folder's file
// system.
TEST(KillAtEveryStep, MovesFromATmpfsAreWholeAndUndoneExactly) {
  if (::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no tmpfs at /dev/shm";
  const TKillCase Cases[] = {
      {"move off a tmpfs", {"--into=@OTHER/%Y", "*.jpg"}, true},
      {"copy off a tmpfs", {"/c", "--into=@OTHER/%Y", "*.jpg"}, true},
  };
  for (const TKillCase& C : Cases)
    RecordProperty(std::string("Killed ") + C.Label, killwalk::WalkKills(C, "/dev/shm"));
}

} // namespace
