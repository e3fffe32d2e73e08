// SPDX-License-Identifier: MIT
#include "../ReadAhead.h"
#include "../FileNames.h"
#include "CacheState.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <sys/uio.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace rtl {

namespace {

// Every ProbeEvery-th file ahead is first looked up in the cache; after
// WarmProbesToStop found there in a row the read-ahead rests until a read
// has to wait again. A warm folder with a few files evicted costs little.
constexpr uint32_t ProbeEvery = 16;
constexpr uint32_t WarmProbesToStop = 8;
// Atomic, as tests make requests both in place and from the thread.
std::atomic<uint32_t> Requests = 0;
std::atomic<uint32_t> WarmProbes = 0;

bool StartIsCached(int Fd) {
  uint8_t Byte = 0;
  iovec V{&Byte, 1};
  return ::preadv2(Fd, &V, 1, 0, RWF_NOWAIT) == 1;
}

void Probe(int Fd) {
  if (++Requests % ProbeEvery != 0)
    return;
  if (!StartIsCached(Fd)) {
    WarmProbes = 0;
  } else if (++WarmProbes >= WarmProbesToStop) {
    WarmProbes = 0;
    posix::ColdReadSeen = false;
  }
}

// The same open flags as the reader's own: a FIFO put in place of a photo
// cannot block it. WILLNEED starts the reads and returns without waiting.
void AskFor(const char* FileName) {
  const int Fd = ::open(FileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (Fd < 0)
    return;
  Probe(Fd);
  ::posix_fadvise(Fd, 0, ReadAheadBytes, POSIX_FADV_WILLNEED);
  ::close(Fd);
}

// Makes the requests on a thread of its own. On a cold disk a request costs
// processor time in the kernel (looking up the file, handing its reads to
// the device) and waits for the file's inode to be read; the run would
// otherwise pay both between two files. Here they overlap with the run's
// own work. (More threads were measured: no faster.) The thread holds at
// most one descriptor, allocates nothing and takes no signal.
class TRequester {
public:
  // Null when no thread can be started: requests are then made in place.
  static TRequester* Get() {
    static TRequester R;
    return R.Thread.joinable() ? &R : nullptr;
  }

  ~TRequester() {
    {
      const std::lock_guard<std::mutex> Hold(Lock);
      Stop = true;
    }
    Wake.notify_one();
    Thread.join();
  }

  // False when the queue is full; the request is then dropped, as a hint may be.
  bool Push(const std::string& FileName) {
    bool WasEmpty = false;
    {
      const std::lock_guard<std::mutex> Hold(Lock);
      if (Size == Slots.size())
        return false;
      Slots[(Head + Size) % Slots.size()].assign(FileName);
      WasEmpty = Size++ == 0;
    }
    // The thread sleeps only on an empty queue: waking it costs a system call.
    if (WasEmpty)
      Wake.notify_one();
    return true;
  }

private:
  TRequester() { Start(); }

  void Start() {
    sigset_t All;
    sigset_t Old;
    ::sigfillset(&All);
    ::pthread_sigmask(SIG_SETMASK, &All, &Old);
    try {
      Thread = std::thread([this] { Serve(); });
    } catch (const std::system_error&) {
      // No thread: Get() tells, and requests are made in place.
    }
    ::pthread_sigmask(SIG_SETMASK, &Old, nullptr);
  }

  // A name is copied out of its slot before the request, so that the slot
  // is free again at once. A name too long for the copy could not be opened.
  void Serve() {
    std::array<char, 4096> FileName{};
    std::unique_lock<std::mutex> Hold(Lock);
    for (;;) {
      Wake.wait(Hold, [this] { return Stop || Size > 0; });
      if (Stop)
        return;
      const std::string& Slot = Slots[Head];
      const bool Fits = Slot.size() < FileName.size();
      if (Fits)
        std::copy(Slot.c_str(), Slot.c_str() + Slot.size() + 1, FileName.begin());
      Head = (Head + 1) % Slots.size();
      --Size;
      Hold.unlock();
      if (Fits)
        AskFor(FileName.data());
      Hold.lock();
    }
  }

  std::mutex Lock;
  std::condition_variable Wake;
  std::array<std::string, 256> Slots; // a ring: Size requests from Head on
  size_t Head = 0;
  size_t Size = 0;
  bool Stop = false;
  std::thread Thread;
};

} // namespace

bool TFolderReadAhead::HasRoom() noexcept {
  const TReadAheadMode Mode = ReadAheadSettings.Mode;
  return Mode != TReadAheadMode::Off && RoomWhen(Mode == TReadAheadMode::Always || posix::ColdReadSeen);
}

void TFolderReadAhead::Request(std::string_view Name) {
  ++Pending;
  const std::string FileName = JoinPath(Dir, Name);
  TRequester* Requester = ReadAheadSettings.OwnThread ? TRequester::Get() : nullptr;
  if (Requester == nullptr)
    AskFor(FileName.c_str());
  else
    Requester->Push(FileName);
}

} // namespace rtl
