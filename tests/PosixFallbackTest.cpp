// SPDX-License-Identifier: MIT
// The fallbacks of the POSIX layer that the build's file system never takes:
// link and unlink where renameat2 refuses RENAME_NOREPLACE, a name checked
// just before the rename where link is refused too (exFAT, FAT), the copy
// through a buffer where copy_file_range is refused, copies onto a file
// system that refuses ftruncate, fchmod or extended attributes, and
// directory entries without a type. Stand-ins for the system calls (rtl/posix/SystemCalls.h) refuse
// as such file systems do; the outcome must be the one the normal path has.
#include "AccessList.h"
#include "ExifFixture.h"
#include "rtl/FileSystem.h"
#include "rtl/TestSeams.h"
#include "rtl/posix/SystemCalls.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <linux/magic.h>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Puts a system call back when the test ends, however it ends.
template <typename T> class TStandIn {
public:
  TStandIn(T& ACall, T StandIn) : Call(ACall), Saved(ACall) { Call = StandIn; }
  ~TStandIn() { Call = Saved; }
  TStandIn(const TStandIn&) = delete;
  TStandIn& operator=(const TStandIn&) = delete;

private:
  T& Call;
  T Saved;
};

std::string ReadAll(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

std::vector<std::pair<std::string, uint32_t>> Listing(const rtl::TDirListing& Entries) {
  std::vector<std::pair<std::string, uint32_t>> R;
  for (size_t I = 0; I < Entries.Count(); ++I)
    R.emplace_back(Entries[I].Name, Entries[I].Attr);
  return R;
}

std::string Bytes(size_t Size) {
  std::string S(Size, '\0');
  for (size_t I = 0; I < Size; ++I)
    S[I] = static_cast<char>(I * 131 % 251);
  return S;
}

class PosixFallback : public testing::Test {
protected:
  std::string In(const std::string& Name) const { return (Temp.Path() / Name).string(); }

  // In the folder Dir, made if need be: a rename to a free name moves the photo, one to
  // a taken name changes nothing.
  void ExpectRenameNeverReplaces(const std::string& Dir) {
    fs::create_directory(In(Dir));
    const std::string Old = Temp.File(Dir + "/old.jpg", "photo"), New = In(Dir + "/new.jpg");
    EXPECT_EQ(rtl::RenameFile(Old, New).Status, rtl::TFileOpStatus::Done);
    EXPECT_FALSE(fs::exists(Old));
    EXPECT_EQ(ReadAll(New), "photo");
    const std::string Other = Temp.File(Dir + "/other.jpg", "other");
    EXPECT_EQ(rtl::RenameFile(Other, New).Status, rtl::TFileOpStatus::TargetExists);
    EXPECT_EQ(ReadAll(Other), "other");
    EXPECT_EQ(ReadAll(New), "photo");
    fs::remove(New);
    fs::remove(Other);
  }

  fixture::TTempDir Temp;
};

TEST_F(PosixFallback, RenameWithoutNoReplaceLinksAndUnlinks) {
  for (const int Refusal : {EINVAL, ENOSYS, EOPNOTSUPP}) {
    SCOPED_TRACE(Refusal);
    static int Error;
    Error = Refusal;
    const TStandIn Guard(
        rtl::seam::Renameat2, +[](int, const char*, int, const char*, unsigned) {
          errno = Error;
          return -1;
        });
    // A folder of its own each time: a folder that refused is not asked again.
    const std::string Dir = "refused" + std::to_string(Refusal);
    ExpectRenameNeverReplaces(Dir);
    const rtl::TFileOpResult Missing = rtl::RenameFile(In(Dir + "/missing.jpg"), In(Dir + "/gone.jpg"));
    EXPECT_EQ(Missing.Status, rtl::TFileOpStatus::Failed);
    EXPECT_FALSE(Missing.Reason.empty());
    EXPECT_FALSE(fs::exists(In(Dir + "/gone.jpg")));
  }
}

// A folder whose file system refused RENAME_NOREPLACE is not asked again:
// on a network share each asking is a round trip. Other folders are.
TEST_F(PosixFallback, RefusedNoReplaceIsAskedOncePerFolder) {
  static int Calls;
  Calls = 0;
  const TStandIn Guard(
      rtl::seam::Renameat2, +[](int, const char*, int, const char*, unsigned) {
        ++Calls;
        errno = EINVAL;
        return -1;
      });
  fs::create_directory(In("a"));
  fs::create_directory(In("b"));
  for (const char* Dir : {"a", "a", "a", "b", "b"}) {
    const std::string Old = Temp.File(std::string(Dir) + "/old.jpg", "photo");
    EXPECT_EQ(rtl::RenameFile(Old, In(std::string(Dir) + "/new.jpg")).Status, rtl::TFileOpStatus::Done);
    fs::remove(In(std::string(Dir) + "/new.jpg"));
  }
  EXPECT_EQ(Calls, 2);
}

// renameat2 refuses RENAME_NOREPLACE and link is refused as exFAT and FAT
// through FUSE refuse them: a name free just before is renamed to, a taken
// one never replaced, and the folder is told once.
TEST_F(PosixFallback, RenameWithoutNoReplaceOrLinksChecksTheNameJustBefore) {
  const TStandIn NoReplace(
      rtl::seam::Renameat2, +[](int, const char*, int, const char*, unsigned) {
        errno = EINVAL;
        return -1;
      });
  rtl::TakeUnguardedFolders(); // what earlier tests left
  for (const int Refusal : {EPERM, ENOSYS, EOPNOTSUPP, EMLINK}) {
    SCOPED_TRACE(Refusal);
    static int Error;
    Error = Refusal;
    const TStandIn NoLink(
        rtl::seam::Link, +[](const char*, const char*) {
          errno = Error;
          return -1;
        });
    ExpectRenameNeverReplaces("nolink");
  }
  EXPECT_EQ(rtl::TakeUnguardedFolders(), std::vector<std::string>{In("nolink")});
  EXPECT_EQ(rtl::TakeUnguardedFolders(), std::vector<std::string>{});
}

// A link refused for another reason is a failed rename, not a fallback.
TEST_F(PosixFallback, RenameFailsWhenTheLinkFailsForAnotherReason) {
  const TStandIn NoReplace(
      rtl::seam::Renameat2, +[](int, const char*, int, const char*, unsigned) {
        errno = ENOSYS;
        return -1;
      });
  const TStandIn NoLink(
      rtl::seam::Link, +[](const char*, const char*) {
        errno = EIO;
        return -1;
      });
  const std::string Old = Temp.File("old.jpg", "photo"), New = In("new.jpg");
  const rtl::TFileOpResult R = rtl::RenameFile(Old, New);
  EXPECT_EQ(R.Status, rtl::TFileOpStatus::Failed);
  EXPECT_EQ(R.Code, static_cast<uint32_t>(EIO));
  EXPECT_EQ(ReadAll(Old), "photo");
  EXPECT_FALSE(fs::exists(New));
}

// A copy on a file system with neither unnamed files nor links reaches its
// name the same way, from its hidden temporary name.
TEST_F(PosixFallback, CopyWithoutLinksIsNamedByACheckedRename) {
  rtl::seam::NoUnnamedTempFile = true;
  const TStandIn NoReplace(
      rtl::seam::Renameat2, +[](int, const char*, int, const char*, unsigned) {
        errno = EINVAL;
        return -1;
      });
  const TStandIn NoLink(
      rtl::seam::Link, +[](const char*, const char*) {
        errno = EPERM;
        return -1;
      });
  const TStandIn NoLinkAt(
      rtl::seam::Linkat, +[](int, const char*, int, const char*, int) {
        errno = EPERM;
        return -1;
      });
  const std::string Old = Temp.File("old.jpg", Bytes(5000)), New = In("new.jpg");
  const rtl::TFileOpResult R = rtl::CopyFile(Old, New);
  const rtl::TFileOpResult Again = rtl::CopyFile(Old, New);
  rtl::seam::NoUnnamedTempFile = false;
  EXPECT_EQ(R.Status, rtl::TFileOpStatus::Done) << R.Reason;
  EXPECT_EQ(ReadAll(New), Bytes(5000));
  EXPECT_EQ(Again.Status, rtl::TFileOpStatus::TargetExists);
  EXPECT_EQ(std::distance(fs::directory_iterator(Temp.Path()), fs::directory_iterator()), 2);
}

// What FAT through FUSE answers: ftruncate EPERM, fchmod ENOSYS. The copy is
// whole, a trailing hole included, and keeps no more access than 0600.
TEST_F(PosixFallback, CopyOntoAFileSystemWithoutResizeOrModes) {
  const TStandIn NoTruncate(
      rtl::seam::Ftruncate, +[](int, off_t) {
        errno = EPERM;
        return -1;
      });
  const TStandIn NoModes(
      rtl::seam::Fchmod, +[](int, mode_t) {
        errno = ENOSYS;
        return -1;
      });
  const std::string Content = Bytes(3000);
  for (const off_t Size : {off_t{3000}, off_t{3000 + (1 << 20)}}) {
    SCOPED_TRACE(Size);
    const std::string Old = Temp.File("old.jpg", Content), New = In("new.jpg");
    ASSERT_EQ(::truncate(Old.c_str(), Size), 0); // a hole at the end
    ::chmod(Old.c_str(), 0644);
    const rtl::TFileOpResult R = rtl::CopyFile(Old, New);
    EXPECT_EQ(R.Status, rtl::TFileOpStatus::Done) << R.Reason;
    EXPECT_EQ(R.Warning, "");
    EXPECT_EQ(ReadAll(New), ReadAll(Old));
    EXPECT_EQ(fs::status(New).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    fs::remove(New);
  }
}

// An access list the target refuses, or takes and drops (ntfs-3g without
// them): the copy is made, says what it lacks, and gives nobody but the
// owner any access (the group bits of a listed file are its mask, here
// granting what only the list's user had).
TEST_F(PosixFallback, CopyWhoseAccessListIsRefusedKeepsOnlyTheOwnersAccess) {
  const std::string List = fixture::AccessList(0640, 12345, 06);
  for (const bool Dropped : {false, true}) {
    SCOPED_TRACE(Dropped ? "dropped" : "refused");
    static bool Drop;
    static int Calls;
    Drop = Dropped;
    Calls = 0;
    const TStandIn NoLists(
        rtl::seam::Fsetxattr, +[](int Fd, const char* Name, const void* Value, size_t Size, int Flags) {
          if (std::string_view(Name) != "system.posix_acl_access")
            return ::fsetxattr(Fd, Name, Value, Size, Flags);
          ++Calls;
          errno = Drop ? 0 : EOPNOTSUPP;
          return Drop ? 0 : -1;
        });
    const std::string Old = Temp.File("old.jpg", "photo"), New = In("new.jpg");
    ::chmod(Old.c_str(), 02674);
    if (::setxattr(Old.c_str(), "system.posix_acl_access", List.data(), List.size(), 0) != 0)
      GTEST_SKIP() << "the build folder's file system takes no access lists: " << std::strerror(errno);
    const rtl::TFileOpResult R = rtl::CopyFile(Old, New);
    EXPECT_EQ(R.Status, rtl::TFileOpStatus::Done) << R.Reason;
    EXPECT_EQ(R.Warning, "the copy lacks its access list: " + std::string(std::strerror(EOPNOTSUPP)));
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(ReadAll(New), "photo");
    struct stat St {};
    ASSERT_EQ(::stat(New.c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 07777, 0600U);
    fs::remove(Old);
    fs::remove(New);
  }
}

// Counts the flushes, and makes fsync fail with FsyncError when set.
struct TFlushes {
  static inline int Syncfs = 0;
  static inline int Fsync = 0;
  static inline int FsyncError = 0;
  TStandIn<int (*)(int)> SyncfsGuard{rtl::seam::Syncfs, +[](int) { return ++Syncfs, 0; }};
  TStandIn<int (*)(int)> FsyncGuard{rtl::seam::Fsync, +[](int) {
                                      ++Fsync;
                                      errno = FsyncError;
                                      return FsyncError == 0 ? 0 : -1;
                                    }};
  TFlushes() { Syncfs = Fsync = FsyncError = 0; }
};

// The copies of one file system whose syncfs writes everything share one
// syncfs; a copy alone gets its fsync.
TEST_F(PosixFallback, StagedCopiesOfOneFileSystemShareOneFlush) {
  struct statfs Fs {};
  ASSERT_EQ(::statfs(Temp.Path().c_str(), &Fs), 0);
  if (Fs.f_type != EXT4_SUPER_MAGIC && Fs.f_type != TMPFS_MAGIC && Fs.f_type != XFS_SUPER_MAGIC &&
      Fs.f_type != BTRFS_SUPER_MAGIC)
    GTEST_SKIP() << "the scratch folder's file system is not one whose syncfs is known to flush";
  const TFlushes Flushes;
  std::vector<std::unique_ptr<rtl::TStagedCopy>> Staged(3);
  std::vector<rtl::TStagedCopy*> Batch;
  for (auto& S : Staged) {
    ASSERT_EQ(rtl::StageCopy(Temp.File("old.jpg", "photo"), In("new.jpg"), S).Status,
              rtl::TFileOpStatus::Done);
    Batch.push_back(S.get());
  }
  for (const rtl::TFileOpResult& R : rtl::FlushStaged(Batch))
    EXPECT_EQ(R.Status, rtl::TFileOpStatus::Done);
  EXPECT_EQ(TFlushes::Syncfs, 1);
  EXPECT_EQ(TFlushes::Fsync, 0);
  EXPECT_EQ(rtl::CopyFile(Temp.File("old.jpg", "photo"), In("new.jpg")).Status, rtl::TFileOpStatus::Done);
  EXPECT_EQ(TFlushes::Syncfs, 1);
  EXPECT_EQ(TFlushes::Fsync, 1);
}

// A file system that cannot flush is no failed copy; a failed write-back
// is, and leaves nothing under the name.
TEST_F(PosixFallback, CopyFailsOnlyWhenItsFlushFails) {
  const TFlushes Flushes;
  const struct {
    int Error;
    rtl::TFileOpStatus Status;
  } Cases[] = {{EINVAL, rtl::TFileOpStatus::Done},
               {ENOSYS, rtl::TFileOpStatus::Done},
               {EIO, rtl::TFileOpStatus::Failed},
               {ENOSPC, rtl::TFileOpStatus::Failed}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Error);
    TFlushes::FsyncError = C.Error;
    const rtl::TFileOpResult R = rtl::CopyFile(Temp.File("old.jpg", "photo"), In("new.jpg"));
    EXPECT_EQ(R.Status, C.Status);
    EXPECT_EQ(fs::exists(In("new.jpg")), C.Status == rtl::TFileOpStatus::Done);
    fs::remove(In("new.jpg"));
  }
}

TEST_F(PosixFallback, CopyWithoutCopyFileRangeGoesThroughABuffer) {
  // Larger than the copy buffer, so that the loop turns more than once.
  const std::string Content = Bytes(200000);
  for (const int Refusal : {EXDEV, EINVAL, ENOSYS, EOPNOTSUPP}) {
    SCOPED_TRACE(Refusal);
    static int Error;
    Error = Refusal;
    const TStandIn Guard(
        rtl::seam::CopyFileRange, +[](int, loff_t*, int, loff_t*, size_t, unsigned) -> ssize_t {
          errno = Error;
          return -1;
        });
    const std::string Old = Temp.File("old.jpg", Content), New = In("new.jpg");
    ::chmod(Old.c_str(), 0640);
    EXPECT_EQ(rtl::CopyFile(Old, New).Status, rtl::TFileOpStatus::Done);
    EXPECT_EQ(ReadAll(New), Content);
    EXPECT_EQ(fs::status(New).permissions(), fs::status(Old).permissions());
    EXPECT_EQ(rtl::CopyFile(Old, New).Status, rtl::TFileOpStatus::TargetExists);
    fs::remove(New);
  }
}

// A refusal after the first bytes went through: the buffered copy must go
// on from where copy_file_range stopped.
TEST_F(PosixFallback, CopyRefusedHalfWayCarriesOnFromThere) {
  static int Calls;
  Calls = 0;
  const TStandIn Guard(
      rtl::seam::CopyFileRange,
      +[](int From, loff_t* FromOffset, int To, loff_t* ToOffset, size_t, unsigned) -> ssize_t {
        if (Calls++ == 0)
          return ::copy_file_range(From, FromOffset, To, ToOffset, 1000, 0);
        errno = EXDEV;
        return -1;
      });
  const std::string Content = Bytes(100000);
  const std::string Old = Temp.File("old.jpg", Content), New = In("new.jpg");
  EXPECT_EQ(rtl::CopyFile(Old, New).Status, rtl::TFileOpStatus::Done);
  EXPECT_EQ(ReadAll(New), Content);
  EXPECT_GE(Calls, 2);
}

// Entries whose type the file system does not give (DT_UNKNOWN) are sorted
// into directories, files and the rest by a stat, with the same listing.
TEST_F(PosixFallback, EntriesOfUnknownTypeListAsTheirKind) {
  fs::create_directory(In("sub"));
  Temp.File("b.jpg", "b");
  Temp.File("A.JPG", "a");
  fs::create_symlink(In("b.jpg"), In("link-to-file.jpg"));
  fs::create_directory_symlink(In("sub"), In("link-to-dir"));
  fs::create_symlink(In("nothing"), In("dangling.jpg"));
  ASSERT_EQ(::mkfifo(In("fifo.jpg").c_str(), 0600), 0);

  rtl::TDirListing Typed, Untyped;
  ASSERT_TRUE(rtl::ListDirectory(Temp.Path().string(), Typed));
  {
    const TStandIn Guard(
        rtl::seam::ReadDir, +[](DIR* Dir) -> dirent* {
          static dirent Copy;
          const dirent* E = ::readdir(Dir);
          if (E == nullptr)
            return nullptr;
          Copy = *E;
          Copy.d_type = DT_UNKNOWN;
          return &Copy;
        });
    ASSERT_TRUE(rtl::ListDirectory(Temp.Path().string(), Untyped));
  }
  const std::vector<std::pair<std::string, uint32_t>> Expected = {{"A.JPG", rtl::faArchive},
                                                                  {"b.jpg", rtl::faArchive},
                                                                  {"link-to-file.jpg", rtl::faArchive},
                                                                  {"sub", rtl::faDirectory}};
  EXPECT_EQ(Listing(Typed), Expected);
  EXPECT_EQ(Listing(Untyped), Expected);
}

} // namespace
