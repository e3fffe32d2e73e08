// SPDX-License-Identifier: MIT
// Runs that are interrupted, whose output goes away, or that write to a
// terminal: the executable is started, signalled and watched from here.
// Whatever happens, no partial file may stand under a photo's name, and the
// lines a run printed must name exactly the files it renamed or copied.
#include "AppTestTree.h"
#include "ExifFixture.h"
#include "Platform.h"

#include <gtest/gtest.h>

#ifdef _WIN32

TEST(Interruption, PosixOnly) { GTEST_SKIP() << "signals, pipes and pseudo-terminals are POSIX here"; }

#else

#include "OtherFolder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <pty.h>
#include <random>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using apptest::TTree;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string D = " 2001-10-05 12-34-56";
const std::string Photo = fixture::JpegWithDateTime("2001:10:05 12:34:56");

// A photo of Size bytes: the Exif header, then bytes that are no hole.
std::string LargePhoto(size_t Size) {
  std::string R = Photo;
  R.reserve(Size);
  for (uint32_t X = 1; R.size() < Size; X = X * 1103515245U + 12345U)
    R.push_back(static_cast<char>(X >> 16));
  return R;
}

// The executable, started with its output on a pipe or on a pseudo-terminal,
// read by a thread so that it never waits for its reader.
class TChild {
public:
  enum class TOutput { Pipe, Terminal };

  TChild(const std::vector<std::string>& Args, const fs::path& Dir, TOutput Kind,
         const std::string& Exe = SNAPSTAMP_EXE) {
    std::vector<std::string> Copy{Exe};
    Copy.insert(Copy.end(), Args.begin(), Args.end());
    std::vector<char*> Argv;
    for (std::string& A : Copy)
      Argv.push_back(A.data());
    Argv.push_back(nullptr);
    int Slave = -1;
    if (Kind == TOutput::Terminal) {
      if (::openpty(&FRead, &Slave, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    } else {
      int Fds[2];
      if (::pipe2(Fds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
      FRead = Fds[0];
      Slave = Fds[1];
    }
    FPid = ::fork();
    if (FPid == 0) {
      // Only async-signal-safe calls until execv.
      if (::dup2(Slave, STDOUT_FILENO) < 0 || ::chdir(Dir.c_str()) != 0)
        ::_exit(127);
      ::signal(SIGPIPE, SIG_DFL);
      ::execv(Argv[0], Argv.data());
      ::_exit(127);
    }
    ::close(Slave);
    if (FPid < 0)
      throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    FReader = std::thread([this] { Drain(); });
  }
  ~TChild() {
    if (FPid > 0 && !FWaited) {
      ::kill(FPid, SIGKILL);
      Wait();
    }
    if (FReader.joinable())
      FReader.join();
    if (FRead >= 0)
      ::close(FRead);
  }
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;

  void Kill(int Signal) const { ::kill(FPid, Signal); }

  // Waits for the end: the exit status, or 128 plus the signal that killed it
  // (with Killed set). Then everything it wrote is in Out().
  int Wait() {
    int Status = 0;
    while (::waitpid(FPid, &Status, 0) < 0 && errno == EINTR) {
    }
    FWaited = true;
    if (FReader.joinable())
      FReader.join();
    Killed = WIFSIGNALED(Status);
    return Killed ? 128 + WTERMSIG(Status) : WEXITSTATUS(Status);
  }
  const std::string& Out() const { return FOut; }
  bool Killed = false;

private:
  pid_t FPid = -1;
  int FRead = -1;
  bool FWaited = false;
  std::thread FReader;
  std::string FOut;

  // A pseudo-terminal reports EIO once the child has closed its side.
  void Drain() {
    char Buf[65536];
    for (;;) {
      const ssize_t N = ::read(FRead, Buf, sizeof Buf);
      if (N > 0)
        FOut.append(Buf, static_cast<size_t>(N));
      else if (N == 0 || errno != EINTR)
        return;
    }
  }
};

std::vector<std::string> SplitLines(std::string_view Text) {
  std::vector<std::string> R;
  while (!Text.empty()) {
    const size_t E = std::min(Text.find('\n'), Text.size());
    std::string Line(Text.substr(0, E));
    if (!Line.empty() && Line.back() == '\r') // a terminal's line end
      Line.pop_back();
    R.push_back(Line);
    Text.remove_prefix(std::min(E + 1, Text.size()));
  }
  return R;
}

std::set<std::string> Names(const fs::path& Dir) {
  std::set<std::string> R;
  for (const auto& E : fs::directory_iterator(Dir))
    R.insert(E.path().filename().string());
  return R;
}

const char* SignalName(int Signal) {
  switch (Signal) {
  case SIGINT:
    return "SIGINT";
  case SIGTERM:
    return "SIGTERM";
  case SIGHUP:
    return "SIGHUP";
  default:
    return "SIGKILL";
  }
}

// ---------------------------------------------------------------------------
// A large copy killed or interrupted at random moments

TEST(Interruption, LargeCopyStoppedAtAnyMomentLeavesNoPartialFile) {
  constexpr int Tries = 24;
  const std::string Big = LargePhoto(size_t{8} << 20);
  const std::string Copy = "big" + D + ".jpg";
  TTree T;
  T.Put("big.jpg", Big);
  // How long one whole copy takes here sets the range of the moments.
  const auto Start = Clock::now();
  {
    TChild C({"/c", "big.jpg"}, T.Path(), TChild::TOutput::Pipe);
    ASSERT_EQ(C.Wait(), 0);
  }
  const auto Whole = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - Start);
  ASSERT_EQ(T.Read(Copy), Big);
  fs::remove(T.Path() / Copy);

  std::mt19937 Rng(std::random_device{}());
  std::uniform_int_distribution<int64_t> Moment(0, Whole.count() * 5 / 4);
  const int Signals[] = {SIGKILL, SIGTERM, SIGINT, SIGHUP};
  int Complete = 0;
  for (int Try = 0; Try < Tries; ++Try) {
    const int Signal = Signals[Try % 4];
    const int64_t At = Moment(Rng);
    const std::string Label = std::string(SignalName(Signal)) + " after " + std::to_string(At) + " us";
    TChild C({"/c", "*.jpg"}, T.Path(), TChild::TOutput::Pipe);
    std::this_thread::sleep_for(std::chrono::microseconds(At));
    C.Kill(Signal);
    const int Status = C.Wait();
    const std::set<std::string> After = Names(T.Path());
    // The photo, and its copy only when it is whole.
    ASSERT_TRUE(After == std::set<std::string>{"big.jpg"} ||
                After == (std::set<std::string>{"big.jpg", Copy}))
        << Label << ": " << testing::PrintToString(After);
    const bool Copied = After.size() == 2;
    if (Copied) {
      ASSERT_EQ(T.Read(Copy), Big) << Label;
      ++Complete;
    }
    if (Signal != SIGKILL && C.Killed) {
      // Only a signal before the program's first instructions can do that.
      EXPECT_FALSE(Copied) << Label;
      EXPECT_EQ(C.Out(), "") << Label;
    } else if (Signal != SIGKILL && Status != 0) {
      // The record names the copy exactly when it was made.
      EXPECT_EQ(Status, 128 + Signal) << Label;
      const std::string Interrupted = "Run interrupted by " + std::string(SignalName(Signal)) + ".\n";
      EXPECT_EQ(C.Out(), (Copied ? Copy + "\n" : std::string()) + Interrupted) << Label;
    }
    if (Copied)
      fs::remove(T.Path() / Copy);
  }
  RecordProperty("CompleteCopies", Complete);
}

// ---------------------------------------------------------------------------
// The record of an interrupted run

// Many small photos renamed or copied; the run is interrupted part-way.
// What it printed must be exactly what it did.
TEST(Interruption, SignalsFlushTheRecordOfEveryFileDone) {
  constexpr int Files = 4000; // enough that a fast build is still renaming when killed
  std::mt19937 Rng(std::random_device{}());
  for (const bool CopyMode : {false, true})
    for (const int Signal : {SIGINT, SIGTERM, SIGHUP}) {
      TTree T;
      for (int I = 0; I < Files; ++I)
        T.Put("p" + std::to_string(1000 + I) + ".jpg", Photo);
      std::vector<std::string> Args{"*.jpg"};
      if (CopyMode)
        Args.insert(Args.begin(), "/c");
      TChild C(Args, T.Path(), TChild::TOutput::Pipe);
      // Once the first file is done, at a random moment of the rest.
      const auto Deadline = Clock::now() + std::chrono::seconds(30);
      while (!fs::exists(T.Path() / ("p1000" + D + ".jpg")) && Clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 60)(Rng)));
      C.Kill(Signal);
      const int Status = C.Wait();
      const std::string Label = std::string(CopyMode ? "copy, " : "rename, ") + SignalName(Signal);

      std::set<std::string> Done; // the new names on disk
      for (const std::string& N : Names(T.Path()))
        if (N.find(D) != std::string::npos)
          Done.insert(N);
      std::vector<std::string> Lines = SplitLines(C.Out());
      if (Status == 0) { // finished before the signal came
        EXPECT_EQ(Done.size(), static_cast<size_t>(Files)) << Label;
        continue;
      }
      EXPECT_EQ(Status, 128 + Signal) << Label;
      ASSERT_FALSE(Lines.empty()) << Label;
      EXPECT_EQ(Lines.back(), "Run interrupted by " + std::string(SignalName(Signal)) + ".") << Label;
      Lines.pop_back();
      EXPECT_EQ(std::set<std::string>(Lines.begin(), Lines.end()), Done) << Label;
      EXPECT_EQ(Lines.size(), Done.size()) << Label;
      // Every photo is there once under its old or its new name.
      if (!CopyMode) {
        EXPECT_EQ(Names(T.Path()).size(), static_cast<size_t>(Files)) << Label;
      }
    }
}

// ---------------------------------------------------------------------------
// Shots killed half-way

// Every file below Dir with its bytes.
std::map<std::string, std::string> Files(const TTree& T) {
  std::map<std::string, std::string> R;
  for (const std::string& E : T.Entries())
    R[E] = T.Read(E);
  return R;
}

// Photos with both kinds of sidecar, each of its own date.
void BuildShots(const TTree& T, int Shots) {
  for (int I = 0; I < Shots; ++I) {
    char Date[32];
    std::snprintf(Date, sizeof Date, "2001:10:%02d %02d:%02d:00", 1 + I / 600, I / 60 % 10, I % 60);
    const std::string Name = "p" + std::to_string(1000 + I);
    T.Put(Name + ".jpg", fixture::JpegWithDateTime(Date));
    T.Put(Name + ".xmp", "<" + Name + "/>");
    T.Put(Name + ".jpg.xmp", "<" + Name + ".jpg/>");
  }
}

// kill -9 at random moments of rename and copy runs over photos with
// sidecars. The next run repairs the shot the kill split and does the rest:
// the tree is then exactly what one uninterrupted run makes of it, every
// shot whole under one name, nothing lost and no temporary file left.
// Exe is killed; the next run is the program's own. Returns the kills and
// the runs that repaired split shots.
std::pair<int, int> KillShots(const std::string& Exe, const std::vector<bool>& Modes) {
  constexpr int Shots = 80;
  constexpr int Tries = 12;
  std::mt19937 Rng(std::random_device{}());
  int Kills = 0;
  int Split = 0;
  for (const bool CopyMode : Modes) {
    const std::vector<std::string> Args =
        CopyMode ? std::vector<std::string>{"/c", "*.jpg"} : std::vector<std::string>{"*.jpg"};
    TTree Reference;
    BuildShots(Reference, Shots);
    const auto Start = Clock::now();
    EXPECT_EQ(runner::RunProgram(Exe, Args, Reference.Path()).ExitStatus, 0);
    const auto Whole = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - Start).count();
    const auto Expected = Files(Reference);
    for (int Try = 0; Try < Tries; ++Try) {
      TTree T;
      BuildShots(T, Shots);
      const int64_t At = std::uniform_int_distribution<int64_t>(0, Whole)(Rng);
      const std::string Label =
          std::string(CopyMode ? "copy" : "rename") + ", killed after " + std::to_string(At) + " us";
      {
        TChild C(Args, T.Path(), TChild::TOutput::Pipe, Exe);
        std::this_thread::sleep_for(std::chrono::microseconds(At));
        C.Kill(SIGKILL);
        C.Wait();
        Kills += C.Killed ? 1 : 0;
      }
      const runner::TRunResult R = T.Run(Args);
      EXPECT_EQ(R.ExitStatus, 0) << Label << "\n" << R.Out;
      Split += R.Out.find(" that an interrupted run left split") != std::string::npos ? 1 : 0;
      EXPECT_EQ(Files(T), Expected) << Label << "\n" << R.Out;
    }
  }
  return {Kills, Split};
}

TEST(Interruption, KilledShotsAreWholeAfterTheNextRun) {
  const auto [Kills, Split] = KillShots(SNAPSTAMP_EXE, {false, true});
  RecordProperty("Kills", Kills);
  RecordProperty("SplitShotsRepaired", Split);
}

// The same with many shots under way at once, their moves ending out of
// order: every one the kill split is repaired.
TEST(Interruption, KilledOverlappedShotsAreWholeAfterTheNextRun) {
  const auto [Kills, Split] = KillShots(SNAPSTAMP_EXE_OVERLAP, {false});
  RecordProperty("Kills", Kills);
  RecordProperty("SplitShotsRepaired", Split);
}

// ---------------------------------------------------------------------------
// A reader that goes away

// "| head -1": the reader leaves after one line; the run still does every
// file and ends with status 1. A listing may stop at once, but is not killed.
// Long names make the output far larger than a pipe holds, so the program
// meets the closed pipe while it still has files to do.
TEST(ClosedOutput, HeadOneLeavesTheWholeRunDone) {
  constexpr int Files = 1000;
  const std::string Long(200, 'n');
  const struct {
    const char* Label;
    std::vector<std::string> Args;
  } Cases[] = {{"rename", {"*.jpg"}}, {"copy", {"/c", "*.jpg"}}, {"list", {"/i", "*.jpg"}}};
  for (const auto& Case : Cases) {
    TTree T;
    for (int I = 0; I < Files; ++I)
      T.Put(Long + std::to_string(10000 + I) + ".jpg", Photo);
    std::string Args;
    for (const std::string& A : Case.Args)
      Args += " '" + A + "'";
    const runner::TRunResult R = runner::RunProgram(
        "/bin/bash", {"-c", "'" SNAPSTAMP_EXE "'" + Args + " | head -1; exit ${PIPESTATUS[0]}"}, T.Path());
    EXPECT_EQ(R.ExitStatus, 1) << Case.Label << ": the run must end by itself, with status 1";
    EXPECT_EQ(SplitLines(R.Out).size(), 1U) << Case.Label;
    const std::set<std::string> After = Names(T.Path());
    const size_t New = static_cast<size_t>(std::count_if(
        After.begin(), After.end(), [](const std::string& N) { return N.find(D) != std::string::npos; }));
    if (std::string(Case.Label) == "list") {
      EXPECT_EQ(After.size(), static_cast<size_t>(Files)) << Case.Label;
      continue;
    }
    EXPECT_EQ(New, static_cast<size_t>(Files)) << Case.Label;
    EXPECT_EQ(After.size(), static_cast<size_t>(std::string(Case.Label) == "copy" ? 2 * Files : Files))
        << Case.Label;
  }
}

// ---------------------------------------------------------------------------
// Moves into a folder on another file system

// Every file's bytes, by name, below Dir.
std::map<std::string, std::string> FilesBelow(const fs::path& Dir) {
  std::map<std::string, std::string> R;
  for (auto It = fs::recursive_directory_iterator(Dir); It != fs::recursive_directory_iterator(); ++It)
    if (It->is_regular_file())
      R[It->path().lexically_relative(Dir).string()] = TTree::ReadFile(It->path());
  return R;
}

TEST(IntoAnotherDevice, MovesShotsWhole) {
  const apptest::TOtherFolder Other(fs::temp_directory_path());
  if (Other.Path().empty())
    GTEST_SKIP() << "no other file system to move to (/dev/shm)";
  TTree T;
  T.Put("IMG_1.jpg", Photo);
  T.Put("IMG_1.xmp", "x");
  const auto R = T.RunVerbose({"--into=" + (Other.Path() / "%Y").string(), "*.jpg"});
  EXPECT_EQ(R.ExitStatus, 0) << R.Out;
  EXPECT_EQ(T.Entries(), std::vector<std::string>{});
  EXPECT_EQ(FilesBelow(Other.Path()), (std::map<std::string, std::string>{{"2001/IMG_1" + D + ".jpg", Photo},
                                                                          {"2001/IMG_1" + D + ".xmp", "x"}}));
}

// Killed at any moment, a move across file systems leaves every photo at
// least once, complete: the original, or its copy, or both.
TEST(IntoAnotherDevice, KilledAtAnyMomentLosesNothing) {
  constexpr int Files = 8;
  const std::string Big = LargePhoto(size_t{1} << 20);
  std::mt19937 Rng(7);
  for (int Kill = 0; Kill < 6; ++Kill) {
    const apptest::TOtherFolder Other(fs::temp_directory_path());
    if (Other.Path().empty())
      GTEST_SKIP() << "no other file system to move to (/dev/shm)";
    TTree T;
    for (int I = 0; I < Files; ++I)
      T.Put("p" + std::to_string(10 + I) + ".jpg", Big + std::to_string(I));
    TChild C({"--into=" + Other.Path().string(), "*.jpg"}, T.Path(), TChild::TOutput::Pipe);
    std::this_thread::sleep_for(std::chrono::milliseconds(Rng() % 40));
    C.Kill(SIGKILL);
    C.Wait();
    std::multiset<std::string> Seen;
    for (const auto& Files2 : {FilesBelow(T.Path()), FilesBelow(Other.Path())})
      for (const auto& [Name, Bytes] : Files2) {
        EXPECT_EQ(Bytes.substr(0, Big.size()), Big) << Name << ": a partial file under a name";
        Seen.insert(Bytes);
      }
    for (int I = 0; I < Files; ++I)
      EXPECT_GE(Seen.count(Big + std::to_string(I)), 1U) << "photo " << I << " lost after kill " << Kill;
  }
}

// ---------------------------------------------------------------------------
// A terminal

TEST(Terminal, ControlCharactersInNamesAreMasked) {
  if (const std::string Why = platform::NoPseudoTerminal(); !Why.empty())
    GTEST_SKIP() << Why;
  TTree T;
  const std::string Odd = "a\x1b[31m\tb\n\x7f";
  T.Put(Odd + ".jpg", Photo);
  // U+009B is a terminal's CSI in one character; a lone 0x9B byte is one
  // too on terminals that read 8-bit controls. "é" and "写" stay.
  const std::string C1 = "b\xC2\x9B"
                         "31m\xC2\x85\x9B"
                         "2J\xC3\xA9\xE5\x86\x99\xED\xA0\x80\xC0\xAF";
  T.Put(C1 + ".jpg", Photo);
  T.Put("c.jpg", std::string("\xFF\xD8", 2));
  TChild C({"/i", "*.jpg"}, T.Path(), TChild::TOutput::Terminal);
  EXPECT_EQ(C.Wait(), 1);
  const std::vector<std::string> Lines = SplitLines(C.Out());
  ASSERT_GE(Lines.size(), 3U) << C.Out();
  EXPECT_EQ(Lines[0], "Information for: a?[31m?b??.jpg");
  EXPECT_NE(std::find(Lines.begin(), Lines.end(), "Information for: b?31m??2J\xC3\xA9\xE5\x86\x99?????.jpg"),
            Lines.end())
      << C.Out();
  EXPECT_EQ(C.Out().find("\xC2\x9B"), std::string::npos);
  EXPECT_EQ(C.Out().find('\x9B'), std::string::npos);
  const std::string Masked = T.Path().string() + "/c.jpg";
  EXPECT_EQ(Lines[Lines.size() - 2],
            "Exception Exception in module snapstamp: " + Masked + ": the file ends before offset 2.");
  EXPECT_EQ(C.Out().find('\x1b'), std::string::npos);

  // Into a pipe, the name stays byte for byte.
  TChild P({"/i", Odd + ".jpg"}, T.Path(), TChild::TOutput::Pipe);
  EXPECT_EQ(P.Wait(), 0);
  EXPECT_EQ(P.Out().substr(0, 17 + Odd.size() + 5), "Information for: " + Odd + ".jpg\n");
}

// On a terminal every line is out as soon as its file is done: killed at
// any moment, the run has shown all the files it renamed but the last.
TEST(Terminal, LinesAppearAsTheyHappen) {
  if (const std::string Why = platform::NoPseudoTerminal(); !Why.empty())
    GTEST_SKIP() << Why;
  constexpr int Files = 4000; // enough that a fast build is still renaming when killed
  TTree T;
  for (int I = 0; I < Files; ++I)
    T.Put("p" + std::to_string(1000 + I) + ".jpg", Photo);
  TChild C({"*.jpg"}, T.Path(), TChild::TOutput::Terminal);
  const auto Deadline = Clock::now() + std::chrono::seconds(30);
  while (!fs::exists(T.Path() / ("p1000" + D + ".jpg")) && Clock::now() < Deadline)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  C.Kill(SIGKILL);
  C.Wait();
  std::set<std::string> Done;
  for (const std::string& N : Names(T.Path()))
    if (N.find(D) != std::string::npos)
      Done.insert(N);
  std::vector<std::string> Lines = SplitLines(C.Out());
  if (!Lines.empty() && Lines.back().find(" file(s) renamed.") != std::string::npos)
    GTEST_SKIP() << "the run ended before the signal";
  const std::set<std::string> Shown(Lines.begin(), Lines.end());
  EXPECT_TRUE(std::includes(Done.begin(), Done.end(), Shown.begin(), Shown.end()));
  EXPECT_LE(Done.size(), Shown.size() + 1);
}

// ---------------------------------------------------------------------------
// Folders a recursive run cannot list

TEST(UnlistableFolder, IsReportedAndTheRunGoesOn) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "root lists every folder; the long-path case is in HostileTree";
  TTree T;
  T.Put("a/p.jpg", Photo);
  T.Put("b/locked/p.jpg", Photo);
  T.Put("c/p.jpg", Photo);
  fs::permissions(T.Path() / "b/locked", fs::perms::none);
  const runner::TRunResult R = T.Run({"/r", "*.jpg"});
  fs::permissions(T.Path() / "b/locked", fs::perms::owner_all);
  EXPECT_EQ(R.Out, "a/p" + D + ".jpg\nError, can't list folder b/locked: " + std::strerror(EACCES) + "\nc/p" +
                       D + ".jpg\n       2 file(s) renamed.\n");
  EXPECT_EQ(R.ExitStatus, 1);
}

// ---------------------------------------------------------------------------
// Holes

std::string ReadRange(const fs::path& P, off_t At, size_t Len) {
  std::string R(Len, '\0');
  const int Fd = ::open(P.c_str(), O_RDONLY);
  const ssize_t N = Fd < 0 ? -1 : ::pread(Fd, R.data(), Len, At);
  if (Fd >= 0)
    ::close(Fd);
  R.resize(N < 0 ? 0 : static_cast<size_t>(N));
  return R;
}

TEST(SparseCopy, TakesNoMoreBlocksThanItsOriginal) {
  TTree T;
  T.Put("s.jpg", Photo);
  {
    // A hole of 1 GiB after the header, some data, another hole at the end.
    const int Fd = ::open((T.Path() / "s.jpg").c_str(), O_WRONLY);
    ASSERT_GE(Fd, 0);
    const std::string Tail(100000, 'x');
    ASSERT_EQ(::pwrite(Fd, Tail.data(), Tail.size(), off_t{1} << 30), static_cast<ssize_t>(Tail.size()));
    ASSERT_EQ(::ftruncate(Fd, (off_t{1} << 31)), 0);
    ::close(Fd);
  }
  const runner::TRunResult R = T.Run({"/c", "s.jpg"});
  ASSERT_EQ(R.ExitStatus, 0) << R.Out;
  struct stat Old {
  }, New{};
  ASSERT_EQ(::stat((T.Path() / "s.jpg").c_str(), &Old), 0);
  ASSERT_EQ(::stat((T.Path() / ("s" + D + ".jpg")).c_str(), &New), 0);
  EXPECT_EQ(New.st_size, Old.st_size);
  EXPECT_LE(New.st_blocks, Old.st_blocks);
  EXPECT_LT(New.st_blocks, 4096); // 2 MiB at most: the holes stayed holes
  for (const off_t At : {off_t{0}, (off_t{1} << 30) - 4096, (off_t{1} << 31) - 4096})
    EXPECT_EQ(ReadRange(T.Path() / ("s" + D + ".jpg"), At, 200000), ReadRange(T.Path() / "s.jpg", At, 200000))
        << At;
}

} // namespace

#endif
