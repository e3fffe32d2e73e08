// SPDX-License-Identifier: MIT
// Read-ahead changes nothing a run prints or does: the program is run beside
// copies of it with read-ahead forced off and forced on (with a window of
// three files, so that it moves all the time) over the same trees.
#include "rtl/ReadAhead.h"
#ifndef _WIN32
#include "rtl/Exceptions.h"
#include "rtl/FileStream.h"
#include "rtl/posix/CacheState.h"

#include <fcntl.h>
#include <unistd.h>
#endif
#include "AppTestTree.h"
#include "ExifFixture.h"
#include "Platform.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

namespace {

using apptest::TTree;
namespace fs = std::filesystem;

std::string Date(int I) {
  char S[32];
  std::snprintf(S, sizeof S, "2001:10:%02d 12:34:%02d", 1 + I / 60 % 28, I % 60);
  return S;
}

// A folder of photos with their own and with shared dates, real camera
// files, a sidecar, names that do not match, a directory named like a photo, a file
// with no date, an empty one, a subdirectory, and last a cut file whose
// error ends the run.
void BuildLibrary(const TTree& T) {
  for (int I = 0; I < 24; ++I)
    T.Put("p" + std::to_string(10 + I) + ".jpg", fixture::JpegWithDateTime(Date(I % 20)));
  T.Sample("canon.jpg", "Canon_40D.jpg");
  T.Sample("nikon.JPG", "Nikon_D70.jpg");
  T.Sample("sub/pentax.jpg", "Pentax_K10D.jpg");
  for (int I = 0; I < 8; ++I)
    T.Put("sub/s" + std::to_string(I) + ".jpg", fixture::JpegWithDateTime(Date(I)));
  T.Mkdir("dir.jpg");
  T.Put("notes.txt", "not a photo");
  T.Put("p11.xmp", "<x:xmpmeta/>");
  T.Put("nodate.jpg", fixture::JpegWithAsciiTags({{0x010F, "Canon"}}));
  T.Put("empty.jpg", "");
  T.Put("zz_cut.jpg", fixture::JpegWithDateTime(Date(0)).substr(0, 5));
}

struct TOutcome {
  runner::TRunResult Run;
  std::map<std::string, std::string> Files; // name -> bytes; directories map to ""
};

TOutcome RunOnFreshLibrary(const char* Exe, const std::vector<std::string>& Args) {
  TTree T;
  BuildLibrary(T);
  TOutcome O{runner::RunProgram(Exe, Args, T.Path()), {}};
  // Messages may name the scratch directory, which differs from run to run.
  const std::string Root = fs::path(T.Path()).make_preferred().string();
  for (size_t At; (At = O.Run.Out.find(Root)) != std::string::npos;)
    O.Run.Out.replace(At, Root.size(), "<root>");
  for (const std::string& E : T.Entries())
    O.Files[E] = E.back() == '/' ? std::string() : T.Read(E);
  return O;
}

TEST(ReadAhead, RunsPrintAndChangeTheSameWithAndWithout) {
  std::vector<std::vector<std::string>> Cases = {
      {"/i", "*.jpg"},
      {"*.jpg"},
      {"/r", "/s", "/t:x", "*.jpg"},
      {"/c", "/r", "*.jpg"},
      {"/i", "/r", "*"},
      {"/i", "p1?.jpg"},
      {"/i", "*.txt"},
      {"*"},
      {"/r", "s*"},
  };
  // List runs: the names a shell's expansion gives, read ahead in their order.
  if (platform::HasListRuns) {
    const std::vector<std::string> Names = {"p12.jpg", "sub/s3.jpg", "canon.jpg", "p11.jpg", "dir.jpg",
                                            "p10.jpg", "nodate.jpg", "empty.jpg", "p13.jpg", "zz_cut.jpg"};
    Cases.push_back(Names);
    Cases.push_back(Names);
    Cases.back().insert(Cases.back().begin(), "/i");
    Cases.push_back({"/c", "/s", "p13.jpg", "nikon.JPG", "sub/pentax.jpg", "p12.jpg"});
  }
  for (const auto& Args : Cases) {
    std::string Label;
    for (const std::string& A : Args)
      Label += A + " ";
    SCOPED_TRACE(Label);
    const TOutcome Own = RunOnFreshLibrary(SNAPSTAMP_EXE, Args);
    EXPECT_FALSE(Own.Run.Out.empty());
    for (const char* Exe : {SNAPSTAMP_EXE_READ_AHEAD_OFF, SNAPSTAMP_EXE_READ_AHEAD_ON}) {
      SCOPED_TRACE(Exe);
      const TOutcome Other = RunOnFreshLibrary(Exe, Args);
      EXPECT_EQ(Other.Run.Out, Own.Run.Out);
      EXPECT_EQ(Other.Run.Err, Own.Run.Err);
      EXPECT_EQ(Other.Run.ExitStatus, Own.Run.ExitStatus);
      EXPECT_EQ(Other.Files, Own.Files);
    }
  }
}

void ExpectEveryFileDone(const runner::TRunResult& R, int Count, const char* Verb) {
  char Summary[64];
  std::snprintf(Summary, sizeof Summary, "%8d file(s) %s.\n", Count, Verb);
  EXPECT_EQ(R.Err, "");
  EXPECT_EQ(R.ExitStatus, 0);
  EXPECT_EQ(R.Out.find("Exception"), std::string::npos);
  ASSERT_GE(R.Out.size(), std::strlen(Summary));
  EXPECT_EQ(R.Out.substr(R.Out.size() - std::strlen(Summary)), Summary);
}

// With read-ahead on and room for only a few descriptors (a few spare ones
// for the sanitizers), every file of a large folder is done: at 8 the
// requests are made in place, at 40 a few wait for the requesting thread.
// A leak shows within a few files.
const std::array<uint64_t, 2> FewDescriptors = {8, 40};

// A listing run hands the thread names. SNAPSTAMP_LONG_TESTS=1 makes it
// 100,000 names. Hard links (to two files: a file system may allow no more
// than 65,000 to one) keep the tree cheap.
TEST(ReadAhead, LeavesNoHandleOpen) {
  if (!platform::HasResourceLimits)
    GTEST_SKIP() << "no descriptor limit for one process on this platform";
  const int Count = std::getenv("SNAPSTAMP_LONG_TESTS") != nullptr ? 100000 : 5000;
  TTree T;
  T.Put("a/0.jpg", fixture::JpegWithDateTime(Date(0)));
  T.Put("a/1.jpg", fixture::JpegWithDateTime(Date(1)));
  for (int I = 2; I < Count; ++I)
    fs::create_hard_link(T.Path() / ("a/" + std::to_string(I % 2) + ".jpg"),
                         T.Path() / ("a/" + std::to_string(I) + ".jpg"));
  for (const uint64_t OpenFiles : FewDescriptors) {
    SCOPED_TRACE(OpenFiles);
    ExpectEveryFileDone(runner::RunProgram(SNAPSTAMP_EXE_READ_AHEAD_ON, {"/i", "/r", "*.jpg"}, T.Path(),
                                           {.OpenFiles = OpenFiles}, std::chrono::minutes(5)),
                        Count, "printed");
  }
}

// A rename run opens the files ahead itself and hands the thread their
// descriptors. Each photo has a date of its own.
TEST(ReadAhead, RenameRunLeavesNoHandleOpen) {
  if (!platform::HasResourceLimits)
    GTEST_SKIP() << "no descriptor limit for one process on this platform";
  constexpr int Count = 1500;
  for (const uint64_t OpenFiles : FewDescriptors) {
    SCOPED_TRACE(OpenFiles);
    TTree T;
    for (int I = 0; I < Count; ++I)
      T.Put("a/" + std::to_string(I) + ".jpg", fixture::JpegWithDateTime(Date(I)));
    ExpectEveryFileDone(runner::RunProgram(SNAPSTAMP_EXE_READ_AHEAD_ON, {"/r", "*.jpg"}, T.Path(),
                                           {.OpenFiles = OpenFiles}, std::chrono::minutes(5)),
                        Count, "renamed");
  }
}

// Requests count against the window until the run reaches their files; a
// file that cannot be opened takes its place all the same. A full window
// takes requests again once half of it has been reached, so they go out in
// batches.
TEST(ReadAhead, WindowRefillsInBatchesOfHalfItsSize) {
  const rtl::TReadAheadSettings Saved = rtl::ReadAheadSettings;
  TTree T;
  rtl::ReadAheadSettings = {rtl::TReadAheadMode::Always, 4};
  rtl::TFolderReadAhead Ahead(T.Path().string());
  const auto Fill = [&] {
    int Requested = 0;
    for (; Ahead.HasRoom() && Requested < 10; ++Requested)
      Ahead.Request("missing " + std::to_string(Requested) + ".jpg");
    return Requested;
  };
  if (platform::Windows) {
    EXPECT_EQ(Fill(), 0);
  } else {
    EXPECT_EQ(Fill(), 4);
    Ahead.Reached();
    EXPECT_EQ(Fill(), 0); // three of four still ahead
    Ahead.Reached();
    EXPECT_EQ(Fill(), 2);
    for (int I = 0; I < 4; ++I)
      Ahead.Reached();
    EXPECT_EQ(Fill(), 4);
  }
  rtl::ReadAheadSettings.Mode = rtl::TReadAheadMode::Off;
  Ahead.Reached();
  Ahead.Reached();
  EXPECT_FALSE(Ahead.HasRoom());
  rtl::ReadAheadSettings = Saved;
}

#ifndef _WIN32
// Started by a read that waited, the read-ahead rests again once the files
// ahead keep turning up in the cache: a warm folder with a few files evicted
// pays for a short stretch only.
TEST(ReadAhead, RestsWhenTheFilesAheadAreCached) {
  const rtl::TReadAheadSettings Saved = rtl::ReadAheadSettings;
  rtl::ReadAheadSettings = {rtl::TReadAheadMode::Adaptive, 100000, false};
  TTree T;
  T.Put("a.jpg", "just written, so in the cache");
  rtl::posix::ColdReadSeen = true;
  rtl::TFolderReadAhead Ahead(T.Path().string());
  int Requested = 0;
  for (; Ahead.HasRoom() && Requested < 1000; ++Requested)
    Ahead.Request("a.jpg");
  EXPECT_FALSE(rtl::posix::ColdReadSeen);
  EXPECT_GE(Requested, 8 * 16 - 15);
  EXPECT_LE(Requested, 8 * 16 + 15);
  rtl::ReadAheadSettings = Saved;
}

// A single read that waited, among cached ones, does not start the
// read-ahead: warm runs meet one now and then. Two in a row do.
TEST(ReadAhead, StartsAfterTwoFirstReadsInARowWaited) {
  const bool Saved = rtl::posix::ColdReadSeen;
  const struct {
    std::vector<bool> Waited;
    bool Starts;
  } Cases[] = {
      {{true}, false},
      {{true, false, true, false, true}, false},
      {{false, true, true}, true},
      {{true, true, false}, true}, // once started, the read-ahead itself decides when to rest
  };
  for (const auto& C : Cases) {
    rtl::posix::ColdReadSeen = false;
    rtl::posix::NoteFirstRead(false);
    for (const bool W : C.Waited)
      rtl::posix::NoteFirstRead(W);
    EXPECT_EQ(rtl::posix::ColdReadSeen, C.Starts);
  }
  rtl::posix::ColdReadSeen = Saved;
}

// The read-ahead opens regular files only. A list run may name a FIFO, which
// the run passes over; opening it would let go a writer waiting for a
// reader. The writer here waits from before the run until the test itself
// opens the FIFO afterwards.
TEST(ReadAhead, LeavesAFifoNamedInAListRunAlone) {
  if (!platform::HasListRuns)
    GTEST_SKIP() << "no list runs on this platform";
  TTree T;
  // Photos after the FIFO keep the run going while the thread makes its request.
  std::vector<std::string> Args = {"/i", "a.jpg", "f.jpg"};
  for (int I = 0; I < 100; ++I) {
    Args.push_back("p" + std::to_string(I) + ".jpg");
    T.Put(Args.back(), fixture::JpegWithDateTime(Date(I)));
  }
  T.Put("a.jpg", fixture::JpegWithDateTime(Date(0)));
  const fs::path Fifo = T.Path() / "f.jpg";
  ASSERT_TRUE(platform::MakeFifo(Fifo));
  std::atomic<bool> WriterLetGo = false;
  std::thread Writer([&] {
    const int Fd = ::open(Fifo.c_str(), O_WRONLY | O_CLOEXEC);
    WriterLetGo = true;
    if (Fd >= 0)
      ::close(Fd);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto R = runner::RunProgram(SNAPSTAMP_EXE_READ_AHEAD_ON, Args, T.Path());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(WriterLetGo);
  const int Reader = ::open(Fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  Writer.join();
  if (Reader >= 0)
    ::close(Reader);
  EXPECT_EQ(R.ExitStatus, 0);
}

// A writer blocked opening the FIFO Path until a reader comes, which the
// test itself is at the end.
class TBlockedWriter {
public:
  explicit TBlockedWriter(fs::path APath) : Path(std::move(APath)) {
    Writer = std::thread([this] {
      const int Fd = ::open(Path.c_str(), O_WRONLY | O_CLOEXEC);
      LetGo = true;
      if (Fd >= 0)
        ::close(Fd);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ~TBlockedWriter() {
    const int Reader = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    Writer.join();
    if (Reader >= 0)
      ::close(Reader);
  }
  TBlockedWriter(const TBlockedWriter&) = delete;
  TBlockedWriter& operator=(const TBlockedWriter&) = delete;

  bool WasLetGo() const { return LetGo; }

private:
  fs::path Path;
  std::atomic<bool> LetGo = false;
  std::thread Writer;
};

int OpenDescriptors() {
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

// A FIFO put in a photo's place after the folder was listed is neither
// opened ahead nor by the reader, from the thread or in place: its writer
// stays blocked, and the reader says what the entry is.
TEST(ReadAhead, NeverOpensAFifoPutInAPhotosPlace) {
  const rtl::TReadAheadSettings Saved = rtl::ReadAheadSettings;
  for (const bool OwnThread : {false, true}) {
    SCOPED_TRACE(OwnThread);
    rtl::ReadAheadSettings = {rtl::TReadAheadMode::Always, 8, OwnThread};
    TTree T;
    ASSERT_TRUE(platform::MakeFifo(T.Path() / "f.jpg"));
    const TBlockedWriter Writer(T.Path() / "f.jpg");
    rtl::TFolderReadAhead Ahead(T.Path().string());
    Ahead.Request("f.jpg");
    const std::string Name = (T.Path() / "f.jpg").string();
    try {
      rtl::TFileStream S(Name, rtl::fmOpenRead);
      ADD_FAILURE() << "opened";
    } catch (const rtl::EFOpenError& E) {
      EXPECT_EQ(E.GetMessage(), "Cannot open file " + Name);
      EXPECT_EQ(E.GetReason(), "Not a regular file");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(Writer.WasLetGo());
  }
  rtl::ReadAheadSettings = Saved;
}

// Three photos, and "new.jpg" to put in the place of "c.jpg". The first
// open sets up what the reader keeps for the whole process.
void PutThreeAndANewOne(TTree& T) {
  for (const char* Name : {"a.jpg", "b.jpg", "c.jpg"})
    T.Put(Name, std::string("first ") + Name);
  T.Put("new.jpg", "second");
  rtl::TFileStream((T.Path() / "new.jpg").string(), rtl::fmOpenRead);
}

// The first bytes of a file, as the reader reads them.
std::string ReadStart(const fs::path& Name) {
  rtl::TFileStream S(Name.string(), rtl::fmOpenRead);
  std::array<uint8_t, 32> Buffer{};
  return std::string(Buffer.begin(), Buffer.begin() + S.ReadAt(0, Buffer.data(), Buffer.size()));
}

// A file opened ahead is read through that descriptor: replaced under its
// name meanwhile, the reader still gets the bytes that were opened, and the
// next open of the name the new ones (in place only: the thread may open
// after the replacement). Files requested before it and passed over are
// closed when the run moves past them; none is left open.
TEST(ReadAhead, ReaderTakesTheFileOpenedAhead) {
  const rtl::TReadAheadSettings Saved = rtl::ReadAheadSettings;
  for (const bool OwnThread : {false, true}) {
    SCOPED_TRACE(OwnThread);
    rtl::ReadAheadSettings = {rtl::TReadAheadMode::Always, 8, OwnThread};
    TTree T;
    PutThreeAndANewOne(T);
    const int Before = OpenDescriptors();
    {
      rtl::TFolderReadAhead Ahead(T.Path().string());
      for (const char* Name : {"a.jpg", "b.jpg", "c.jpg"})
        Ahead.Request(Name);
      if (!OwnThread)
        fs::rename(T.Path() / "new.jpg", T.Path() / "c.jpg");
      EXPECT_EQ(ReadStart(T.Path() / "c.jpg"), "first c.jpg");
      EXPECT_EQ(ReadStart(T.Path() / "c.jpg"), OwnThread ? "first c.jpg" : "second");
    }
    // Stale requests of other tests may be closed on the way, never added.
    EXPECT_LE(OpenDescriptors(), Before);
  }
  rtl::ReadAheadSettings = Saved;
}

// On a warm disk, with a processor to spare, the thread still opens the
// files ahead (asking for nothing), and the reader reads what it opened;
// on a single processor nothing is requested until a read waits.
TEST(ReadAhead, WarmFilesAreOpenedAheadOnASpareProcessor) {
  const rtl::TReadAheadSettings Saved = rtl::ReadAheadSettings;
  const bool SavedCold = rtl::posix::ColdReadSeen;
  rtl::ReadAheadSettings = {rtl::TReadAheadMode::Adaptive, 8, true};
  rtl::posix::ColdReadSeen = false;
  TTree T;
  PutThreeAndANewOne(T);
  const int Before = OpenDescriptors();
  {
    rtl::TFolderReadAhead Ahead(T.Path().string());
    if (std::thread::hardware_concurrency() <= 1) {
      EXPECT_FALSE(Ahead.HasRoom());
    } else {
      ASSERT_TRUE(Ahead.HasRoom());
      for (const char* Name : {"a.jpg", "b.jpg", "c.jpg"})
        Ahead.Request(Name);
      for (int Wait = 0; Wait < 500 && OpenDescriptors() < Before + 3; ++Wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ASSERT_GE(OpenDescriptors(), Before + 3);
      fs::rename(T.Path() / "new.jpg", T.Path() / "c.jpg");
      EXPECT_EQ(ReadStart(T.Path() / "c.jpg"), "first c.jpg");
      EXPECT_FALSE(rtl::posix::ColdReadSeen);
    }
  }
  EXPECT_LE(OpenDescriptors(), Before);
  // A copy run writes every file again: opens ahead would only take the
  // processor from it.
  rtl::ReadAheadSettings.Run = rtl::TRunKind::Copies;
  EXPECT_FALSE(rtl::TFolderReadAhead(T.Path().string()).HasRoom());
  rtl::posix::ColdReadSeen = SavedCold;
  rtl::ReadAheadSettings = Saved;
}

int ThreadsOfThisProcess() {
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator{}));
}

// On a local disk a request takes microseconds: a folder's worth of them
// is served by the one requesting thread, and every file is still handed
// to the reader open.
TEST(ReadAhead, LocalDiskKeepsOneRequestingThread) {
  const rtl::TReadAheadSettings Saved = rtl::ReadAheadSettings;
  rtl::ReadAheadSettings = {rtl::TReadAheadMode::Always, 64, true};
  TTree T;
  for (int I = 0; I < 200; ++I)
    T.Put(std::to_string(I) + ".jpg", "photo " + std::to_string(I));
  const int Before = ThreadsOfThisProcess();
  rtl::TFolderReadAhead Ahead(T.Path().string());
  int Next = 0;
  for (int I = 0; I < 200; ++I) {
    for (; Next < 200 && Ahead.HasRoom(); ++Next)
      Ahead.Request(std::to_string(Next) + ".jpg");
    rtl::TFileStream S((T.Path() / (std::to_string(I) + ".jpg")).string(), rtl::fmOpenRead);
    EXPECT_EQ(S.GetSize(), static_cast<int64_t>(("photo " + std::to_string(I)).size()));
    Ahead.Reached();
  }
  EXPECT_LE(ThreadsOfThisProcess(), Before + 1);
  rtl::ReadAheadSettings = Saved;
}
#endif

} // namespace
