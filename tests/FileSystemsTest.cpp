// SPDX-License-Identifier: MIT
// The program on the file systems photos live on. A stand-in program meets
// the refusals of exFAT and FAT through FUSE anywhere; as root, with
// /dev/fuse and the tools installed, small images of exFAT, FAT and NTFS
// are mounted through FUSE (and a tmpfs), and the real program renames and
// copies two camera photos there.
#include "AccessList.h"
#include "AppTestTree.h"
#include "ExifFixture.h"
#include "KillWalk.h"
#include "RunProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <sys/xattr.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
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

  // A file named alone, with no folder in its name.
  fs::remove(T.Path() / Canon);
  T.Put(Stale, "half a photo");
  R = RunBare(T, {"-c", "Canon_40D.jpg"});
  EXPECT_EQ(R.Out, "Removed 1 unfinished copy an interrupted run left in the current folder.\n" + Note);
  EXPECT_EQ(T.Entries(), (std::vector<std::string>{Canon, "Canon_40D.jpg"}));
}

// Two runs move photos of the same names and dates into one folder at
// once, from folders of their own, with Exe, below Root: every photo is
// there afterwards, once, moved or (where FUSE FAT misread it while the
// other run wrote) left in its folder.
void RaceIntoOneFolder(const std::string& Exe, const fs::path& Root) {
  constexpr int Photos = 150;
  const TTree T(Root);
  std::multiset<std::string> All;
  for (const std::string Run : {"a", "b"})
    for (int I = 0; I < Photos; ++I) {
      char Date[32];
      std::snprintf(Date, sizeof Date, "2004:08:31 19:%02d:%02d", I / 60, I % 60);
      const std::string Bytes = fixture::JpegWithDateTime(Date) + Run;
      T.Put(Run + "/IMG_" + std::to_string(1000 + I) + ".JPG", Bytes);
      All.insert(Bytes);
    }
  T.Mkdir("into");
  std::array<runner::TRunResult, 2> R;
  {
    std::array<std::thread, 2> Runs;
    for (size_t I = 0; I < 2; ++I)
      Runs[I] = std::thread([&, I] {
        R[I] = runner::RunProgram(Exe, {"-q", "--into=" + T.Abs("into"), "*.JPG"},
                                  T.Path() / (I == 0 ? "a" : "b"));
      });
    for (std::thread& Run : Runs)
      Run.join();
  }
  for (const runner::TRunResult& Run : R)
    EXPECT_EQ(Run.ExitStatus, 0) << Run.Out;
  std::multiset<std::string> There;
  for (const std::string Dir : {"into", "a", "b"})
    for (const auto& E : fs::directory_iterator(T.Path() / Dir))
      There.insert(TTree::ReadFile(E.path()));
  EXPECT_EQ(There.size(), All.size());
  EXPECT_TRUE(There == All) << "photos lost or doubled";
}

TEST(BareFileSystem, TwoRunsMovingIntoOneFolderLoseNothing) {
  RaceIntoOneFolder(SNAPSTAMP_BARE_FS_EXE, fs::temp_directory_path());
}

// ---------------------------------------------------------------------------
// Real file systems, mounted for the test.

// Runs a shell command quietly, with a time limit; true when it succeeded.
bool Shell(const std::string& Command) {
  return std::system(("timeout 60 " + Command + " >/dev/null 2>&1").c_str()) == 0;
}

// The first line a command prints, or "" when it fails.
std::string ShellLine(const std::string& Command) {
  const std::unique_ptr<FILE, int (*)(FILE*)> P(::popen((Command + " 2>/dev/null").c_str(), "r"), ::pclose);
  std::array<char, 256> Buf{};
  if (!P || std::fgets(Buf.data(), Buf.size(), P.get()) == nullptr)
    return "";
  std::string Line = Buf.data();
  while (!Line.empty() && Line.back() == '\n')
    Line.pop_back();
  return Line;
}

bool HasTool(const std::string& Name) {
  return std::system(("command -v " + Name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quoted(const fs::path& P) { return "'" + P.string() + "'"; }

// A file system mounted on a folder of a scratch tree, unmounted (and its
// loop device freed) on every path out. Why it could not be mounted is in
// Missing.
class TMount {
public:
  TMount(const TTree& Scratch, const std::string& Kind) : Point(Scratch.Path() / "mnt") {
    fs::create_directories(Point);
    if (::geteuid() != 0)
      Missing = "mounting needs root";
    else if (Kind == "tmpfs")
      Mount("mount -t tmpfs -o size=16m tmpfs " + Quoted(Point), "");
    else if (!fs::exists("/dev/fuse"))
      Missing = "no /dev/fuse";
    else
      MountImage(Scratch.Path() / "image", Kind);
  }
  ~TMount() {
    if (Mounted && !Shell("umount " + Quoted(Point)))
      Shell("umount -l " + Quoted(Point));
    if (!Loop.empty())
      Shell("losetup -d " + Loop);
  }
  TMount(const TMount&) = delete;
  TMount& operator=(const TMount&) = delete;

  const fs::path& Path() const noexcept { return Point; }
  std::string Missing;

private:
  fs::path Point;
  std::string Loop;
  bool Mounted = false;

  void Mount(const std::string& Command, const std::string& Tool) {
    if (!Tool.empty() && !HasTool(Tool))
      Missing = Tool + " is not installed";
    else if (!(Mounted = Shell(Command)))
      Missing = "cannot mount: " + Command;
  }

  // exfat-fuse run as root wants a block device: the image goes through a
  // loop device where one can be had.
  void MountImage(const fs::path& Image, const std::string& Kind) {
    std::ofstream(Image).close();
    fs::resize_file(Image, 64 << 20); // sparse: no disk space to speak of
    const std::string Img = Quoted(Image);
    if (Kind == "exfat" && Shell("mkfs.exfat " + Img)) {
      Loop = ShellLine("losetup -f --show " + Img);
      Mount("mount.exfat-fuse " + (Loop.empty() ? Img : Loop) + " " + Quoted(Point), "mount.exfat-fuse");
    } else if (Kind == "vfat" && Shell("mkfs.vfat " + Img)) {
      Mount("fusefat -o rw+ " + Img + " " + Quoted(Point), "fusefat");
    } else if (Kind == "ntfs" && Shell("mkfs.ntfs -Q -F " + Img)) {
      Mount("ntfs-3g " + Img + " " + Quoted(Point), "ntfs-3g");
    } else {
      Missing = "cannot make a " + Kind + " image (mkfs." + Kind + " missing?)";
    }
  }
};

// Removes a scratch folder outside the scratch tree on every path out.
class TRemoveAfter {
public:
  explicit TRemoveAfter(fs::path APath) : Path(std::move(APath)) {}
  ~TRemoveAfter() {
    std::error_code Ec;
    fs::remove_all(Path, Ec);
  }
  TRemoveAfter(const TRemoveAfter&) = delete;
  TRemoveAfter& operator=(const TRemoveAfter&) = delete;

private:
  fs::path Path;
};

class RealFileSystem : public testing::TestWithParam<std::string> {};

// Two camera photos renamed in one folder and copied in another, on the
// file system, by the real program: every name right, every byte the same.
TEST_P(RealFileSystem, RenamesAndCopiesCameraPhotos) {
  TTree Scratch;
  std::unique_ptr<TMount> Mount;
  fs::path Root = fs::path(SNAPSTAMP_EXE).parent_path() / ("fs-test-" + std::to_string(::getpid()));
  const TRemoveAfter Remove(Root);
  if (GetParam() != "build") {
    Mount = std::make_unique<TMount>(Scratch, GetParam());
    if (!Mount->Missing.empty())
      GTEST_SKIP() << GetParam() << ": " << Mount->Missing;
    Root = Mount->Path() / "photos";
  }
  const std::string Canon40D = TTree::ReadFile(fs::path(SNAPSTAMP_SAMPLES_DIR) / "Canon_40D.jpg");
  const std::string NikonD70 = TTree::ReadFile(fs::path(SNAPSTAMP_SAMPLES_DIR) / "Nikon_D70.jpg");
  for (const std::string Mode : {"rename", "copy"}) {
    SCOPED_TRACE(Mode);
    const fs::path Dir = Root / Mode;
    fs::create_directories(Dir);
    std::ofstream(Dir / "Canon_40D.jpg", std::ios::binary) << Canon40D;
    std::ofstream(Dir / "Nikon_D70.jpg", std::ios::binary) << NikonD70;
    const bool Copy = Mode == "copy";
    const runner::TRunResult R = runner::RunProgram(
        SNAPSTAMP_EXE, Copy ? std::vector<std::string>{"-c", "*.jpg"} : std::vector<std::string>{"*.jpg"},
        Dir);
    EXPECT_EQ(R.ExitStatus, 0) << R.Out;
    EXPECT_NE(R.Out.find(Copy ? "2 file(s) copied." : "2 file(s) renamed."), std::string::npos) << R.Out;
    EXPECT_EQ(R.Out.find("Error"), std::string::npos) << R.Out;
    EXPECT_EQ(R.Out.find("Warning"), std::string::npos)
        << R.Out; // the samples have nothing a copy could lose
    EXPECT_EQ(TTree::ReadFile(Dir / Canon), Canon40D);
    EXPECT_EQ(TTree::ReadFile(Dir / Nikon), NikonD70);
    std::vector<std::string> Names;
    for (const auto& E : fs::directory_iterator(Dir))
      Names.push_back(E.path().filename().string());
    std::sort(Names.begin(), Names.end());
    const std::vector<std::string> Expected =
        Copy ? std::vector<std::string>{Canon, "Canon_40D.jpg", Nikon, "Nikon_D70.jpg"}
             : std::vector<std::string>{Canon, Nikon};
    EXPECT_EQ(Names, Expected);
    // The journal's stamps are the file system's own: the run can be undone
    // where times are kept in seconds or 100 ns.
    const runner::TRunResult U = runner::RunProgram(SNAPSTAMP_EXE, {"--undo"}, Dir);
    EXPECT_EQ(U.ExitStatus, 0) << U.Out;
    EXPECT_EQ(TTree::ReadFile(Dir / "Canon_40D.jpg"), Canon40D) << U.Out;
    EXPECT_EQ(TTree::ReadFile(Dir / "Nikon_D70.jpg"), NikonD70) << U.Out;
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 2) << U.Out;
  }
}

// Runs killed after any step, then run again and undone, on the file
// system: whole shots, then the very tree they started from.
TEST_P(RealFileSystem, KilledRunsAreWholeAfterTheSameCommandAndUndoExact) {
  if (GetParam() == "build")
    GTEST_SKIP() << "the scratch folder's file system is walked in KillAtEveryStep";
  TTree Scratch;
  const TMount Mount(Scratch, GetParam());
  if (!Mount.Missing.empty())
    GTEST_SKIP() << GetParam() << ": " << Mount.Missing;
  const killwalk::TKillCase Cases[] = {
      {"rename in place", {"*.jpg"}},
      {"copy in place", {"/c", "*.jpg"}},
      {"move into dated folders", {"--into=out/%Y", "*.jpg"}},
  };
  for (const killwalk::TKillCase& C : Cases)
    RecordProperty(std::string("Killed ") + C.Label, killwalk::WalkKills(C, Mount.Path()));
}

TEST_P(RealFileSystem, TwoRunsMovingIntoOneFolderLoseNothing) {
  if (GetParam() == "build")
    GTEST_SKIP() << "the scratch folder's file system refuses a taken name itself";
  TTree Scratch;
  const TMount Mount(Scratch, GetParam());
  if (!Mount.Missing.empty())
    GTEST_SKIP() << GetParam() << ": " << Mount.Missing;
  RaceIntoOneFolder(SNAPSTAMP_EXE, Mount.Path());
}

INSTANTIATE_TEST_SUITE_P(Kinds, RealFileSystem, testing::Values("build", "tmpfs", "exfat", "vfat", "ntfs"),
                         [](const testing::TestParamInfo<std::string>& I) { return I.param; });

} // namespace
