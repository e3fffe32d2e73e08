// SPDX-License-Identifier: MIT
// The journal's text read back in-process: every byte a name can hold
// comes back, a journal cut anywhere reads as the part that was written,
// and a hostile one is refused before any name of it could be used.
#include "app/JournalText.h"
#include "Platform.h"
#include "rtl/FileNames.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using app::TJournalMove;
using app::TJournalOp;

// Folder is a rooted path because the reader refuses a relative folder line, as the "relative
// folder" case below shows.
const std::string Folder = platform::RootPath("photos/2026");

// Builds a Copy journal with two shots. The first shot holds two moves, and both are marked done.
// The second holds one move into a subfolder, with a negative stamp part, and is left undone. The
// journal then closes with an "end" line.
std::string Sample() {
  std::string T = app::JournalHeader(Folder, Folder, app::TRunKind::Copy);
  app::AppendShot(T, {TJournalMove{TJournalOp::Copy, "a.jpg", "a 1.jpg", {12, 34}, false},
                      TJournalMove{TJournalOp::Copy, "a.xmp", "a 1.xmp", {5, 6}, false}});
  // With one argument, a done mark names a move of the last shot, so these two marks cover both
  // moves of the first shot.
  app::AppendDone(T, 0);
  app::AppendDone(T, 1);
  app::AppendShot(
      T, {TJournalMove{
             TJournalOp::Copy, platform::Path("sub/b.jpg"), platform::Path("sub/b 1.jpg"), {7, -8}, false}});
  return T + "end\n";
}

TEST(JournalText, EveryByteButNulComesBack) {
  std::string Name;
  // C starts at 1 because NUL is the one byte a name cannot hold. Separators are skipped because a
  // name holding one would read as a path of several parts.
  for (int C = 1; C < 256; ++C)
    if (std::string(1, static_cast<char>(C)).find_first_of(rtl::PathSeparators) == std::string::npos)
      Name.push_back(static_cast<char>(C));
  std::string Text = app::JournalHeader(Folder, Folder, app::TRunKind::Rename);
  app::AppendShot(Text, {TJournalMove{TJournalOp::Rename, Name, Name + "x", {}, false}});
  // One line per entry: nothing in a name breaks one.
  EXPECT_EQ(std::count(Text.begin(), Text.end(), '\n'), 6);
  std::string Why;
  const auto R = app::ReadJournalText(Text, Why);
  ASSERT_TRUE(R) << Why;
  ASSERT_EQ(R->Shots.size(), 1U);
  // The reader joins each relative name onto the journal's folder, so full paths come back.
  EXPECT_EQ(R->Shots[0][0].OldName, rtl::JoinPath(Folder, Name));
  EXPECT_EQ(R->Shots[0][0].NewName, rtl::JoinPath(Folder, Name + "x"));
  // There is no "end" line here, so Ended stays false.
  EXPECT_FALSE(R->Ended);
}

// A kill leaves the journal as far as its last write went; a system crash
// may even cut a line. Every cut reads as what came before it.
TEST(JournalText, ACutJournalReadsAsItsWholeLines) {
  const std::string Text = Sample();
  // A cut shorter than the header must fail to read, and every cut from HeaderEnd on must read.
  const size_t HeaderEnd = app::JournalHeader(Folder, Folder, app::TRunKind::Copy).size();
  // Cut runs up to Text.size() inclusive, so the whole journal is tried as well.
  for (size_t Cut = 0; Cut <= Text.size(); ++Cut) {
    std::string Why;
    const auto R = app::ReadJournalText(std::string_view(Text).substr(0, Cut), Why);
    ASSERT_EQ(R.has_value(), Cut >= HeaderEnd) << Cut << ": " << Why;
    if (!R)
      continue;
    // Whole is the offset just past the last newline inside the cut, which is the end of its last
    // whole line. For example, a cut in the middle of "end\n" gives the offset where "end" starts,
    // which is less than Text.size(), so Ended must be false. Only the full text has Whole ==
    // Text.size().
    const size_t Whole = Text.rfind('\n', Cut == 0 ? 0 : Cut - 1) + 1;
    EXPECT_EQ(R->Ended, Whole == Text.size()) << Cut;
    EXPECT_EQ(R->Folder, Folder);
    EXPECT_EQ(R->Kind, app::TRunKind::Copy);
    // Both done marks come before the second shot's line, so once two shots are read, both marks
    // have been read too.
    if (R->Shots.size() == 2) {
      EXPECT_TRUE(R->Shots[0][0].Done && R->Shots[0][1].Done) << Cut;
    }
  }
  std::string Why;
  const auto R = app::ReadJournalText(Text, Why);
  ASSERT_TRUE(R);
  // Reading the uncut journal checks that the subfolder name, the negative stamp and the missing
  // done mark all come back.
  EXPECT_EQ(R->Shots[1][0].OldName, rtl::JoinPath(Folder, platform::Path("sub/b.jpg")));
  EXPECT_EQ(R->Shots[1][0].Stamp, (rtl::TFileStamp{7, -8}));
  EXPECT_FALSE(R->Shots[1][0].Done);
}

// Shots overlap: a done mark may name a shot before the last one.
TEST(JournalText, DoneMarksNameEarlierShots) {
  // The second field of a done line counts shots back from the last one. Traced: "done 0" marks
  // move 0 of shot 1. "done 1 1" marks move 1 of shot 0. After shot 2 opens, "done 0 2" marks move
  // 0 of shot 0, so shot 2 stays undone.
  const std::string Text = app::JournalHeader(Folder, Folder, app::TRunKind::Rename) +
                           "shot\nR\ta\tb\nR\ta.xmp\tb.xmp\nshot\nR\tc\td\n"
                           "done\t0\ndone\t1\t1\nshot\nR\te\tf\ndone\t0\t2\n";
  std::string Why;
  const auto R = app::ReadJournalText(Text, Why);
  ASSERT_TRUE(R) << Why;
  ASSERT_EQ(R->Shots.size(), 3U);
  EXPECT_TRUE(R->Shots[0][0].Done);
  EXPECT_TRUE(R->Shots[0][1].Done);
  EXPECT_TRUE(R->Shots[1][0].Done);
  EXPECT_FALSE(R->Shots[2][0].Done);
}

TEST(JournalText, RefusesWhatIsNoJournalOrLeavesItsFolder) {
  // Head is a valid header followed by an open shot, so each case built on it breaks only the line
  // that follows.
  const std::string Head =
      "snapstamp journal 1\nfolder\t" + app::EscapeName(Folder) + "\nrun\trename\nshot\n";
  // On Windows the separator is a backslash, and the journal escapes it as two.
  const std::string Sep = platform::Windows ? "\\\\" : "/"; // escaped as the journal holds it
  const struct {
    const char* Label;
    std::string Text;
  } Cases[] = {
      {"parent", Head + "R\t..\t" + "x\n"},
      {"parent of a part", Head + "R\ta" + Sep + ".." + Sep + ".." + Sep + "x\tb\n"},
      {"current", Head + "R\t.\tb\n"},
      {"empty part", Head + "R\ta" + Sep + Sep + "x\tb\n"},
      {"empty name", Head + "R\t\tb\n"},
      {"absolute", Head + "R\ta\t" + app::EscapeName(platform::RootPath("etc/x")) + "\n"},
      {"escaped separator", Head + "R\ta\t..\\x2fx\n"},
      {"NUL", Head + "R\ta\\x00b\tc\n"},
      {"broken escape", Head + "R\ta\\qb\tc\n"},
      {"short escape", Head + "R\ta\tc\\x4\n"},
      {"relative folder", "snapstamp journal 1\nfolder\tphotos\nstart\tphotos\nrun\trename\n"},
      {"folder with ..",
       "snapstamp journal 1\nfolder\t" + app::EscapeName(platform::RootPath("a/..")) + "\nrun\trename\n"},
      {"other version", "snapstamp journal 2\nfolder\t" + app::EscapeName(Folder) + "\nrun\trename\n"},
      {"unknown run", "snapstamp journal 1\nfolder\t" + app::EscapeName(Folder) + "\nrun\tdelete\n"},
      {"move before a shot",
       "snapstamp journal 1\nfolder\t" + app::EscapeName(Folder) + "\nrun\trename\nR\ta\tb\n"},
      {"done out of range", Head + "R\ta\tb\ndone\t1\n"},
      {"done negative", Head + "R\ta\tb\ndone\t-1\n"},
      {"done before the first shot", Head + "R\ta\tb\ndone\t0\t1\n"},
      {"done shots back negative", Head + "R\ta\tb\ndone\t0\t-1\n"},
      {"done shots back not a number", Head + "R\ta\tb\ndone\t0\tx\n"},
      {"size not a number", Head + "C\ta\tb\t1x\t2\n"},
      {"size too large", Head + "C\ta\tb\t99999999999999999999\t2\n"},
      {"missing field", Head + "C\ta\tb\t1\n"},
      {"extra field", Head + "R\ta\tb\tc\n"},
      {"unknown line", Head + "delete\ta\n"},
      {"empty shots", Head + "shot\nshot\n"},
  };
  // Every case must be refused, and it must also give a reason in Why.
  for (const auto& C : Cases) {
    std::string Why;
    EXPECT_FALSE(app::ReadJournalText(C.Text, Why)) << C.Label;
    EXPECT_FALSE(Why.empty()) << C.Label;
  }
}

} // namespace
