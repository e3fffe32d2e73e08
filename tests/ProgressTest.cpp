// SPDX-License-Identifier: MIT
// The status line and the outcome count on a terminal's standard error:
// they appear there and only there, and standard output stays as it is.
#include "AppTestTree.h"
#include "ExifFixture.h"
#include "Platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using apptest::TTree;

const std::string Photo = fixture::JpegWithDateTime("2001:10:05 12:34:56");

// What one run left behind: its standard output, its standard error, and its exit status, which is
// -1 when the child did not exit normally.
struct TStreams {
  std::string Out, Err;
  int Status = -1;
};

// Reads until end of file, or until any error other than EINTR, so the result holds everything
// written before the other side closed. An interrupted read is simply tried again.
std::string Drain(int Fd) {
  std::string R;
  char Buf[65536];
  for (;;) {
    const ssize_t N = ::read(Fd, Buf, sizeof Buf);
    if (N > 0)
      R.append(Buf, static_cast<size_t>(N));
    else if (N == 0 || errno != EINTR)
      return R; // a pseudo-terminal reports EIO once its other side is closed
  }
}

// Runs Exe with standard output on a pipe and standard error on a pipe or,
// with ErrOnTerminal, on a pseudo-terminal.
TStreams RunWith(const char* Exe, const std::vector<std::string>& Args, const std::string& Dir,
                 bool ErrOnTerminal) {
  // The execv argument list: the program's path first, then Args, then a null pointer. Argv points
  // into the strings of Copy, so Copy must outlive it.
  std::vector<std::string> Copy{Exe};
  Copy.insert(Copy.end(), Args.begin(), Args.end());
  std::vector<char*> Argv;
  for (std::string& A : Copy)
    Argv.push_back(A.data());
  Argv.push_back(nullptr);
  int OutPipe[2];
  int ErrRead = -1;
  int ErrWrite = -1;
  if (::pipe2(OutPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  // With a pseudo-terminal, the program finds a terminal on standard error. The pipe case is a
  // lambda that returns whether it failed, so both branches feed the one throw.
  if (ErrOnTerminal ? ::openpty(&ErrRead, &ErrWrite, nullptr, nullptr, nullptr) != 0 : [&] {
        int P[2];
        const bool Failed = ::pipe2(P, O_CLOEXEC) != 0;
        ErrRead = P[0];
        ErrWrite = P[1];
        return Failed;
      }())
    throw std::runtime_error(std::string("stderr: ") + std::strerror(errno));
  // The child points its output at the write ends and runs in Dir, exiting with 127 if any step
  // fails. The O_CLOEXEC read ends close on exec, while the dup2 copies stay open.
  const pid_t Pid = ::fork();
  if (Pid == 0) {
    if (::dup2(OutPipe[1], STDOUT_FILENO) < 0 || ::dup2(ErrWrite, STDERR_FILENO) < 0 ||
        ::chdir(Dir.c_str()) != 0)
      ::_exit(127);
    ::execv(Argv[0], Argv.data());
    ::_exit(127);
  }
  ::close(OutPipe[1]);
  ::close(ErrWrite);
  // The parent has closed its write ends, without which Drain would never see end of file.
  TStreams S;
  // Standard error is drained on its own thread while standard output is drained here. Otherwise a
  // child filling one unread stream would block both.
  std::thread ErrReader([&] { S.Err = Drain(ErrRead); });
  S.Out = Drain(OutPipe[0]);
  int Status = 0;
  ::waitpid(Pid, &Status, 0);
  ErrReader.join();
  ::close(OutPipe[0]);
  ::close(ErrRead);
  S.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  return S;
}

// A folder of photos, some already named, and one without a date.
void Build(const TTree& T) {
  // Thirty dated photos, one already bearing the name its date gives, and one without a date:
  // these give the 30, 1 and 1 in the expected counts.
  for (int I = 0; I < 30; ++I)
    T.Put("p" + std::to_string(100 + I) + ".jpg", Photo);
  T.Put("q 2001-10-05 12-34-56.jpg", Photo);
  T.Put("r.jpg", fixture::JpegWithAsciiTags({{0x010F, "Canon"}}));
}

TEST(Progress, StatusLineOnATerminalOnlyAndOutputUnchanged) {
  if (const std::string Why = platform::NoPseudoTerminal(); !Why.empty())
    GTEST_SKIP() << Why;
  // A rename, copy (-c) and plan (-n) run, each made on a terminal and on a pipe. Each run gets a
  // fresh, identical tree because a run changes its tree.
  for (const std::vector<std::string>& Args :
       std::vector<std::vector<std::string>>{{"*.jpg"}, {"-c", "*.jpg"}, {"-n", "*.jpg"}}) {
    TTree A;
    TTree B;
    Build(A);
    Build(B);
    const TStreams OnTerminal = RunWith(SNAPSTAMP_EXE_PROGRESS_NOW, Args, A.Path().string(), true);
    const TStreams OnPipe = RunWith(SNAPSTAMP_EXE_PROGRESS_NOW, Args, B.Path().string(), false);
    EXPECT_EQ(OnTerminal.Out, OnPipe.Out) << Args.front();
    EXPECT_EQ(OnTerminal.Status, OnPipe.Status);
    EXPECT_EQ(OnPipe.Err, "") << "nothing reaches a pipe";
    // Drawn, redrawn over itself, erased, and the outcome count last.
    EXPECT_NE(OnTerminal.Err.find(" done, "), std::string::npos) << OnTerminal.Err;
    EXPECT_NE(OnTerminal.Err.find(" seen: p1"), std::string::npos) << OnTerminal.Err;
    // The status line is drawn and erased with "\r" and "\x1b[K" alone. Find and rfind agree only
    // if at most one "\n" exists, which must end the count.
    EXPECT_EQ(OnTerminal.Err.find('\n'), OnTerminal.Err.rfind('\n')) << "only the count ends a line";
    const std::string Count = Args.front() == "-c" ? "30 copied, 1 already named, 1 without a date, 0 failed"
                              : Args.front() == "-n"
                                  ? "30 planned, 1 already named, 1 without a date, 0 failed"
                                  : "30 renamed, 1 already named, 1 without a date, 0 failed";
    // The "\r\n" is the terminal's output translation of the program's "\n".
    EXPECT_TRUE(OnTerminal.Err.ends_with("\r\x1b[K" + Count + "\r\n")) << OnTerminal.Err;
  }
}

TEST(Progress, CopiesShowTheirBytesAndNoProgressTurnsItOff) {
  if (const std::string Why = platform::NoPseudoTerminal(); !Why.empty())
    GTEST_SKIP() << Why;
  TTree T;
  std::string Big = Photo;
  // Padding with 'x' to 3 << 20 = 3,145,728 bytes makes a copy big enough for its status line to
  // show megabytes and a rate.
  Big.resize(size_t{3} << 20, 'x');
  T.Put("big.jpg", Big);
  const TStreams Copy = RunWith(SNAPSTAMP_EXE_PROGRESS_NOW, {"-c", "*.jpg"}, T.Path().string(), true);
  EXPECT_NE(Copy.Err.find(" MB of "), std::string::npos) << Copy.Err;
  EXPECT_NE(Copy.Err.find(" MB/s, "), std::string::npos) << Copy.Err;
  TTree U;
  Build(U);
  const TStreams Off =
      RunWith(SNAPSTAMP_EXE_PROGRESS_NOW, {"--no-progress", "*.jpg"}, U.Path().string(), true);
  EXPECT_EQ(Off.Err, "30 renamed, 1 already named, 1 without a date, 0 failed\r\n");
  // Quiet: the errors and the summary line only.
  TTree Q;
  Build(Q);
  // Built without the progress seam, and with standard error on a pipe. The summary goes to
  // standard output, its count right-aligned in eight columns.
  const TStreams Quiet = RunWith(SNAPSTAMP_EXE, {"-q", "*.jpg"}, Q.Path().string(), false);
  EXPECT_EQ(Quiet.Out, "      30 file(s) renamed.\n");
}

} // namespace
