// SPDX-License-Identifier: MIT
// The fallbacks of the POSIX layer that real file systems here never take:
// link and unlink where renameat2 refuses RENAME_NOREPLACE, the copy through
// a buffer where copy_file_range is refused, and directory entries without
// a type. Stand-ins for the system calls (rtl/posix/SystemCalls.h) refuse
// as such file systems do; the outcome must be the one the normal path has.
#include "ExifFixture.h"
#include "rtl/FileSystem.h"
#include "rtl/posix/SystemCalls.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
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
    const std::string Old = Temp.File("old.jpg", "photo"), New = In("new.jpg");
    EXPECT_EQ(rtl::RenameFile(Old, New).Status, rtl::TFileOpStatus::Done);
    EXPECT_FALSE(fs::exists(Old));
    EXPECT_EQ(ReadAll(New), "photo");

    // A taken name is never replaced, and the source stays.
    const std::string Other = Temp.File("other.jpg", "other");
    EXPECT_EQ(rtl::RenameFile(Other, New).Status, rtl::TFileOpStatus::TargetExists);
    EXPECT_EQ(ReadAll(Other), "other");
    EXPECT_EQ(ReadAll(New), "photo");

    const rtl::TFileOpResult Missing = rtl::RenameFile(In("missing.jpg"), In("gone.jpg"));
    EXPECT_EQ(Missing.Status, rtl::TFileOpStatus::Failed);
    EXPECT_FALSE(Missing.Reason.empty());
    EXPECT_FALSE(fs::exists(In("gone.jpg")));
    fs::remove(New);
    fs::remove(Other);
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
