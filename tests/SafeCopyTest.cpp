// SPDX-License-Identifier: MIT
// rtl::CopyFile on both of its paths: the unnamed temporary file, and the
// hidden temporary name a file system without unnamed files needs (taken
// here through the seam). A copy shows under its name only when whole, keeps
// holes and what "cp -p" keeps, and its clean-up never removes anything it
// did not create. Staged copies are named only when published, and the
// hidden copies of a run that is gone are swept, those of a live one not.
#include "AccessList.h"
#include "AppTestTree.h"
#include "ExifFixture.h"
#include "rtl/FileNames.h"
#include "rtl/FileSystem.h"
#include "rtl/TestSeams.h"

#include <gtest/gtest.h>

#ifdef _WIN32

TEST(SafeCopy, PosixOnly) { GTEST_SKIP() << "the seams and limits used here are POSIX"; }

#else

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using apptest::TTree;
namespace fs = std::filesystem;

const std::string Photo = fixture::JpegWithDateTime("2001:10:05 12:34:56");

std::set<std::string> Names(const fs::path& Dir) {
  std::set<std::string> R;
  for (const auto& E : fs::directory_iterator(Dir))
    R.insert(E.path().filename().string());
  return R;
}

// Runs the copies of a test on one path, and puts the seams back after.
class SafeCopy : public testing::TestWithParam<bool> {
protected:
  void SetUp() override { rtl::seam::NoUnnamedTempFile = GetParam(); }
  void TearDown() override {
    rtl::seam::NoUnnamedTempFile = false;
    rtl::seam::AfterTempNamed = nullptr;
  }
  std::string Src(const TTree& T) const { return (T.Path() / "a.jpg").string(); }
  std::string Dst(const TTree& T) const { return (T.Path() / "b.jpg").string(); }
};

// A file-size limit for this process, as a full disk would: writes past it
// fail with EFBIG.
class TSizeLimit {
public:
  explicit TSizeLimit(rlim_t Bytes) {
    ::getrlimit(RLIMIT_FSIZE, &FOld);
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit L{Bytes, FOld.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &L);
  }
  ~TSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldHandler);
  }
  TSizeLimit(const TSizeLimit&) = delete;
  TSizeLimit& operator=(const TSizeLimit&) = delete;

private:
  rlimit FOld{};
  void (*FOldHandler)(int) = nullptr;
};

TEST_P(SafeCopy, KeepsContentsModeTimeAndHoles) {
  TTree T;
  T.Put("a.jpg", Photo);
  {
    const int Fd = ::open(Src(T).c_str(), O_WRONLY);
    ASSERT_GE(Fd, 0);
    ASSERT_EQ(::pwrite(Fd, "tail", 4, off_t{256} << 20), 4); // a 256 MiB hole before it
    ::fchmod(Fd, 0640);
    const timespec Times[2] = {{1000000000, 0}, {1000000000, 0}};
    ::futimens(Fd, Times);
    ::close(Fd);
  }
  const rtl::TFileOpResult R = rtl::CopyFile(Src(T), Dst(T));
  ASSERT_EQ(R.Status, rtl::TFileOpStatus::Done) << R.Reason;
  struct stat A {
  }, B{};
  ASSERT_EQ(::stat(Src(T).c_str(), &A), 0);
  ASSERT_EQ(::stat(Dst(T).c_str(), &B), 0);
  EXPECT_EQ(B.st_size, A.st_size);
  EXPECT_LE(B.st_blocks, A.st_blocks);
  EXPECT_EQ(B.st_mode & 07777, 0640U);
  EXPECT_EQ(B.st_mtim.tv_sec, 1000000000);
  EXPECT_NE(B.st_ino, A.st_ino);
  std::string Head(Photo.size(), '\0'), Tail(4, '\0');
  const int Fd = ::open(Dst(T).c_str(), O_RDONLY);
  ASSERT_EQ(::pread(Fd, Head.data(), Head.size(), 0), static_cast<ssize_t>(Head.size()));
  ASSERT_EQ(::pread(Fd, Tail.data(), 4, off_t{256} << 20), 4);
  ::close(Fd);
  EXPECT_EQ(Head, Photo);
  EXPECT_EQ(Tail, "tail");
  EXPECT_EQ(Names(T.Path()), (std::set<std::string>{"a.jpg", "b.jpg"})); // no temporary left
}

TEST_P(SafeCopy, TakenNameOrFullDiskLeavesNothingBehind) {
  TTree T;
  T.Put("a.jpg", Photo + std::string(200000, 'x'));
  T.Put("b.jpg", "someone else's photo");
  EXPECT_EQ(rtl::CopyFile(Src(T), Dst(T)).Status, rtl::TFileOpStatus::TargetExists);
  EXPECT_EQ(T.Read("b.jpg"), "someone else's photo");
  EXPECT_EQ(Names(T.Path()), (std::set<std::string>{"a.jpg", "b.jpg"}));

  fs::remove(T.Path() / "b.jpg");
  rtl::TFileOpResult R;
  {
    const TSizeLimit Limit(65536);
    R = rtl::CopyFile(Src(T), Dst(T));
  }
  EXPECT_EQ(R.Status, rtl::TFileOpStatus::Failed);
  EXPECT_EQ(R.Reason, std::strerror(EFBIG));
  EXPECT_EQ(Names(T.Path()), std::set<std::string>{"a.jpg"});
}

// Another run renames the temporary file away while the copy is written and
// puts a photo of its own under that name. The copy must neither remove
// that photo nor give it the new name; on a file system with unnamed files
// there is no name to take at all.
TEST_P(SafeCopy, CleanUpNeverRemovesAPhotoPutUnderTheTemporaryName) {
  static const fs::path* Root = nullptr;
  static int Calls = 0;
  static std::string TempName;
  for (const bool Fail : {false, true}) {
    TTree T;
    Root = &T.Path();
    Calls = 0;
    T.Put("a.jpg", Photo + std::string(200000, 'x'));
    rtl::seam::AfterTempNamed = [](const std::string& Name) {
      ++Calls;
      TempName = fs::path(Name).filename().string();
      fs::rename(Name, *Root / "moved.jpg");
      fixture::WriteBytes(Name, "someone else's photo");
    };
    rtl::TFileOpResult R;
    {
      const TSizeLimit Limit(Fail ? 65536 : RLIM_INFINITY);
      R = rtl::CopyFile(Src(T), Dst(T));
    }
    const std::string Label = Fail ? "failed copy" : "copy";
    if (!GetParam()) {
      EXPECT_EQ(Calls, 0) << Label;
      const std::set<std::string> Expected =
          Fail ? std::set<std::string>{"a.jpg"} : std::set<std::string>{"a.jpg", "b.jpg"};
      EXPECT_EQ(Names(T.Path()), Expected) << Label;
      continue;
    }
    ASSERT_EQ(Calls, 1) << Label;
    EXPECT_EQ(T.Read(TempName), "someone else's photo") << Label;
    EXPECT_EQ(R.Status, Fail ? rtl::TFileOpStatus::Failed : rtl::TFileOpStatus::Done) << Label;
    if (!Fail) {
      EXPECT_EQ(T.Read("b.jpg"), T.Read("a.jpg")) << Label;
    }
    EXPECT_EQ(fs::exists(T.Path() / "b.jpg"), !Fail) << Label;
  }
}

std::string Attribute(const std::string& File, const char* Name) {
  std::string Value(256, '\0');
  const ssize_t N = ::getxattr(File.c_str(), Name, Value.data(), Value.size());
  Value.resize(N < 0 ? 0 : static_cast<size_t>(N));
  return Value;
}

// The access list is set after the mode, so the group bits stay its mask;
// a user's extended attribute goes along.
TEST_P(SafeCopy, KeepsAccessListAndExtendedAttributes) {
  TTree T;
  T.Put("a.jpg", Photo);
  ::chmod(Src(T).c_str(), 0600);
  const std::string List = fixture::AccessList(0600, 12345, 06);
  if (::setxattr(Src(T).c_str(), "system.posix_acl_access", List.data(), List.size(), 0) != 0 ||
      ::setxattr(Src(T).c_str(), "user.rating", "5", 1, 0) != 0)
    GTEST_SKIP() << "the scratch folder's file system takes no access lists or attributes";
  const rtl::TFileOpResult R = rtl::CopyFile(Src(T), Dst(T));
  ASSERT_EQ(R.Status, rtl::TFileOpStatus::Done) << R.Reason;
  EXPECT_EQ(R.Warning, "");
  EXPECT_EQ(Attribute(Dst(T), "system.posix_acl_access"), Attribute(Src(T), "system.posix_acl_access"));
  EXPECT_EQ(Attribute(Dst(T), "user.rating"), "5");
  struct stat A {
  }, B{};
  ASSERT_EQ(::stat(Src(T).c_str(), &A), 0);
  ASSERT_EQ(::stat(Dst(T).c_str(), &B), 0);
  EXPECT_EQ(B.st_mode & 07777, A.st_mode & 07777);
  EXPECT_EQ(B.st_mode & 07777, 0660U); // the mask
}

// As root a copy keeps its owner and group, and with them its set-id bits.
TEST_P(SafeCopy, AsRootKeepsOwnerAndGroup) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root may give a file another owner";
  TTree T;
  T.Put("a.jpg", Photo);
  ASSERT_EQ(::chown(Src(T).c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(Src(T).c_str(), 06644), 0);
  const rtl::TFileOpResult R = rtl::CopyFile(Src(T), Dst(T));
  ASSERT_EQ(R.Status, rtl::TFileOpStatus::Done) << R.Reason;
  EXPECT_EQ(R.Warning, "");
  struct stat B {};
  ASSERT_EQ(::stat(Dst(T).c_str(), &B), 0);
  EXPECT_EQ(B.st_uid, 65534U);
  EXPECT_EQ(B.st_gid, 65534U);
  EXPECT_EQ(B.st_mode & 07777, 06644U);
}

// A folder's default list would give a copy entries its original lacks.
TEST_P(SafeCopy, CopyOfAFileWithoutAListGetsNoneFromItsFolder) {
  TTree T;
  T.Put("a.jpg", Photo);
  ::chmod(Src(T).c_str(), 0640);
  const std::string List = fixture::AccessList(0750, 12345, 07);
  if (::setxattr(T.Path().c_str(), "system.posix_acl_default", List.data(), List.size(), 0) != 0)
    GTEST_SKIP() << "the scratch folder's file system takes no access lists";
  const rtl::TFileOpResult R = rtl::CopyFile(Src(T), Dst(T));
  ASSERT_EQ(R.Status, rtl::TFileOpStatus::Done) << R.Reason;
  EXPECT_EQ(Attribute(Dst(T), "system.posix_acl_access"), "");
  struct stat B {};
  ASSERT_EQ(::stat(Dst(T).c_str(), &B), 0);
  EXPECT_EQ(B.st_mode & 07777, 0640U);
}

// Staged copies show under no name until published; one flush call serves
// them all; a taken name leaves the copy for another name; a copy never
// published leaves nothing.
TEST_P(SafeCopy, StagedCopiesAppearOnlyWhenPublished) {
  TTree T;
  const std::vector<std::string> Contents = {Photo, Photo + std::string(300000, 'y'), "sidecar"};
  std::vector<std::unique_ptr<rtl::TStagedCopy>> Staged(Contents.size());
  std::vector<rtl::TStagedCopy*> Batch;
  for (size_t I = 0; I < Contents.size(); ++I) {
    T.Put("src" + std::to_string(I), Contents[I]);
    const rtl::TFileOpResult R = rtl::StageCopy(T.Abs("src" + std::to_string(I)), T.Abs("new"), Staged[I]);
    ASSERT_EQ(R.Status, rtl::TFileOpStatus::Done) << R.Reason;
    ASSERT_NE(Staged[I], nullptr);
    EXPECT_EQ(rtl::StagedBytes(*Staged[I]), Contents[I].size());
    Batch.push_back(Staged[I].get());
  }
  std::set<std::string> Visible = Names(T.Path());
  std::erase_if(Visible, [](const std::string& Name) { return rtl::IsTempCopyName(Name); });
  EXPECT_EQ(Visible, (std::set<std::string>{"src0", "src1", "src2"}));
  for (const rtl::TFileOpResult& R : rtl::FlushStaged(Batch))
    EXPECT_EQ(R.Status, rtl::TFileOpStatus::Done) << R.Reason;
  T.Put("taken", "someone else's");
  EXPECT_EQ(rtl::PublishStaged(*Staged[0], T.Abs("taken")).Status, rtl::TFileOpStatus::TargetExists);
  EXPECT_EQ(rtl::PublishStaged(*Staged[0], T.Abs("new0")).Status, rtl::TFileOpStatus::Done);
  EXPECT_EQ(rtl::PublishStaged(*Staged[1], T.Abs("new1")).Status, rtl::TFileOpStatus::Done);
  Staged.clear();
  EXPECT_EQ(Names(T.Path()), (std::set<std::string>{"src0", "src1", "src2", "taken", "new0", "new1"}));
  EXPECT_EQ(T.Read("new0"), Contents[0]);
  EXPECT_EQ(T.Read("new1"), Contents[1]);
  EXPECT_EQ(T.Read("taken"), "someone else's");
}

// A hidden copy nobody holds is what a killed run left; one whose run still
// writes it (its lock held) stays, and that copy still gets its name.
TEST_P(SafeCopy, SweepRemovesOnlyCopiesWhoseRunIsGone) {
  TTree T;
  T.Put("a.jpg", Photo + std::string(200000, 'x'));
  T.Put(".snapstamp-00000000000000aa.tmp", "left by a killed run");
  T.Put(".snapstamp-00000000000000bb.tmp", "held by a live run");
  T.Put(".snapstamp-keep.tmp", "not a name the program makes");
  const int Held = ::open((T.Path() / ".snapstamp-00000000000000bb.tmp").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(Held, 0);
  ASSERT_EQ(::flock(Held, LOCK_EX), 0);
  static uint32_t SweptMeanwhile;
  SweptMeanwhile = 99;
  rtl::seam::AfterTempNamed = [](const std::string& Name) {
    SweptMeanwhile = rtl::RemoveStaleTempCopies(std::string(rtl::ExtractFilePath(Name)));
  };
  const rtl::TFileOpResult R = rtl::CopyFile(Src(T), Dst(T));
  ::close(Held);
  ASSERT_EQ(R.Status, rtl::TFileOpStatus::Done) << R.Reason;
  EXPECT_EQ(SweptMeanwhile, GetParam() ? 1U : 99U);
  EXPECT_EQ(rtl::RemoveStaleTempCopies(T.Path().string() + "/"), GetParam() ? 1U : 2U);
  EXPECT_EQ(Names(T.Path()), (std::set<std::string>{"a.jpg", "b.jpg", ".snapstamp-keep.tmp"}));
  EXPECT_EQ(T.Read("b.jpg"), T.Read("a.jpg"));
}

INSTANTIATE_TEST_SUITE_P(Paths, SafeCopy, testing::Bool(), [](const testing::TestParamInfo<bool>& I) {
  return I.param ? "HiddenName" : "Unnamed";
});

TEST(TempCopyName, ListingsLeaveOutCopiesStillBeingWritten) {
  const struct {
    std::string Name;
    bool Temp;
  } Cases[] = {
      {".snapstamp-0123456789abcdef.tmp", true},
      {".snapstamp-0123456789ABCDEF.tmp", false}, // not a name the program makes
      {".snapstamp-0123456789abcde.tmp", false},
      {".snapstamp-0123456789abcdef.jpg", false},
      {"snapstamp-0123456789abcdef.tmp", false},
      {".snapstamp-0123456789abcdeg.tmp", false},
  };
  TTree T;
  std::vector<std::string> Kept;
  for (const auto& C : Cases) {
    EXPECT_EQ(rtl::IsTempCopyName(C.Name), C.Temp) << C.Name;
    T.Put(C.Name, Photo);
    if (!C.Temp)
      Kept.push_back(C.Name);
  }
  rtl::TDirListing Entries;
  ASSERT_TRUE(rtl::ListDirectory(T.Path().string(), Entries));
  std::vector<std::string> Listed;
  for (size_t I = 0; I < Entries.Count(); ++I)
    Listed.emplace_back(Entries[I].Name);
  std::sort(Kept.begin(), Kept.end());
  std::sort(Listed.begin(), Listed.end());
  EXPECT_EQ(Listed, Kept);
}

} // namespace

#endif
