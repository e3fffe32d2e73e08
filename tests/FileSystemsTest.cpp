// SPDX-License-Identifier: MIT
// The program on the file systems photos live on. A stand-in program meets
// the refusals of exFAT and FAT through FUSE anywhere; as root, with
// /dev/fuse and the tools installed, small images of exFAT, FAT and NTFS
// are mounted through FUSE (and a tmpfs), and the real program renames and
// copies two camera photos there.
#include "AccessList.h"
#include "AppTestTree.h"
#include "RunProgram.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

using apptest::TTree;
namespace fs = std::filesystem;

const std::string Canon = "Canon_40D 2008-07-31 10-38-11.jpg";
const std::string Nikon = "Nikon_D70 2008-07-31 10-03-44.jpg";
const std::string Note = "Note: the file system of the current folder cannot refuse a name taken at the last "
                         "moment; each name there is checked just before its rename.\n";

runner::TRunResult RunBare(const TTree& T, const std::vector<std::string>& Args) {
  runner::TRunResult R = runner::RunProgram(SNAPSTAMP_BARE_FS_EXE, Args, T.Path());
  EXPECT_EQ(R.Err, "");
  return R;
}

// One note per folder and run, before the first file's line; none with -q.
TEST(BareFileSystem, RunsSayOnceThatNamesAreCheckedJustBefore) {
  TTree T;
  T.Sample("Canon_40D.jpg", "Canon_40D.jpg");
  T.Sample("Nikon_D70.jpg", "Nikon_D70.jpg");
  T.Sample("sub/Canon_40D.jpg", "Canon_40D.jpg");
  runner::TRunResult R = RunBare(T, {"-c", "*.jpg"});
  EXPECT_EQ(R.Out, Note + Canon + "\n" + Nikon + "\n       2 file(s) copied.\n");
  EXPECT_EQ(T.Read(Canon), T.Read("Canon_40D.jpg"));
  EXPECT_EQ(T.Read(Nikon), T.Read("Nikon_D70.jpg"));

  const std::string Photo = T.Read("sub/Canon_40D.jpg");
  R = runner::RunProgram(SNAPSTAMP_BARE_FS_EXE, {"-q", "*.jpg"}, T.Path() / "sub");
  EXPECT_EQ(R.Out.find("Note"), std::string::npos) << R.Out;
  EXPECT_EQ(T.Entries(), (std::vector<std::string>{Canon, "Canon_40D.jpg", Nikon, "Nikon_D70.jpg", "sub/",
                                                   "sub/" + Canon}));
  EXPECT_EQ(T.Read("sub/" + Canon), Photo);
}

// A copy whose access list the target refuses is made, warned of on a line
// of its own, and left with the owner's access alone.
TEST(BareFileSystem, ACopyWithoutItsAccessListIsWarnedOf) {
  TTree T;
  T.Sample("Canon_40D.jpg", "Canon_40D.jpg");
  const std::string Source = T.Abs("Canon_40D.jpg");
  ::chmod(Source.c_str(), 0600);
  const std::string List = fixture::AccessList(0600, 12345, 06);
  if (::setxattr(Source.c_str(), "system.posix_acl_access", List.data(), List.size(), 0) != 0)
    GTEST_SKIP() << "the scratch folder's file system takes no access lists";
  const runner::TRunResult R = RunBare(T, {"-c", "-q", "Canon_40D.jpg"});
  EXPECT_EQ(R.Out,
            "Warning, " + Canon + ": the copy lacks its access list: " + std::strerror(EOPNOTSUPP) + "\n");
  EXPECT_EQ(R.ExitStatus, 0);
  EXPECT_EQ(T.Read(Canon), T.Read("Canon_40D.jpg"));
  EXPECT_EQ(fs::status(T.Path() / Canon).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

// What a killed copy left is removed before the first copy into its
// folder, and said; a preview removes nothing.
TEST(StaleCopies, ARealCopyRunRemovesThoseOfAKilledRun) {
  TTree T;
  T.Sample("Canon_40D.jpg", "Canon_40D.jpg");
  const std::string Stale = ".snapstamp-0123456789abcdef.tmp";
  T.Put(Stale, "half a photo");
  runner::TRunResult R = T.Run({"-n", "-c", "*.jpg"});
  EXPECT_EQ(T.Read(Stale), "half a photo");
  R = T.Run({"-c", "*.jpg"});
  EXPECT_EQ(R.Out, "Removed 1 unfinished copy an interrupted run left in the current folder.\n" + Canon +
                       "\n       1 file(s) copied.\n");
  EXPECT_EQ(T.Entries(), (std::vector<std::string>{Canon, "Canon_40D.jpg"}));
}

} // namespace
