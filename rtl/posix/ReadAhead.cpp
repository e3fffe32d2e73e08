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
#include <sys/resource.h>
#include <sys/stat.h>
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

// Only a regular file is opened: opening a FIFO or a device has effects of
// its own (a FIFO's writer would be let go), and the run never reads such
// an entry. A folder's listing holds regular files only; a name as it
// stands (Listed false) is checked first. The flags are the reader's own.
int OpenAhead(const char* FileName, bool Listed) {
  struct stat St {};
  if (!Listed && (::stat(FileName, &St) != 0 || !S_ISREG(St.st_mode)))
    return -1;
  return ::open(FileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

// WILLNEED starts the reads and returns without waiting.
void AskFor(int Fd) {
  Probe(Fd);
  ::posix_fadvise(Fd, 0, ReadAheadBytes, POSIX_FADV_WILLNEED);
  ::close(Fd);
}

// Makes the requests on a thread of its own. On a cold disk, a request
// costs much processor time in the kernel (looking up the file, handing its
// reads to the device) and waits for the file's inode to be read; here both
// overlap with the run's own work. (More threads were measured: no faster.)
// A request is a name, or a descriptor the run opened (see
// OpensAheadItself). The thread allocates nothing and takes no signal.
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

  // Queues a request for FileName (see OpenAhead), or, with Fd not
  // negative, takes Fd over. Returns false when the queue is full.
  bool Push(const std::string& FileName, bool Listed, int Fd) {
    bool WasEmpty = false;
    {
      const std::lock_guard<std::mutex> Hold(Lock);
      if (Size == Capacity)
        return false;
      TSlot& Slot = Slots[(Head + Size) % Slots.size()];
      if (Fd < 0)
        Slot.FileName.assign(FileName);
      Slot.Listed = Listed;
      Slot.Fd = Fd;
      WasEmpty = Size++ == 0;
    }
    // The thread sleeps only on an empty queue: waking it costs a system call.
    if (WasEmpty)
      Wake.notify_one();
    return true;
  }

private:
  TRequester() { Start(); }

  // Descriptors waiting in the queue count against the process's limit:
  // at most half of what the run does not need for itself.
  static size_t DescriptorsToHold() {
    constexpr rlim_t ForTheRun = 16;
    rlimit L{};
    if (::getrlimit(RLIMIT_NOFILE, &L) != 0 || L.rlim_cur <= ForTheRun)
      return 0;
    return static_cast<size_t>(std::min<rlim_t>((L.rlim_cur - ForTheRun) / 2, QueueSize));
  }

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
        return CloseQueued();
      const TSlot& Slot = Slots[Head];
      int Fd = Slot.Fd;
      const bool Listed = Slot.Listed;
      const bool Fits = Slot.FileName.size() < FileName.size();
      if (Fd < 0 && Fits)
        std::copy(Slot.FileName.c_str(), Slot.FileName.c_str() + Slot.FileName.size() + 1, FileName.begin());
      Head = (Head + 1) % Slots.size();
      --Size;
      Hold.unlock();
      if (Fd < 0 && Fits)
        Fd = OpenAhead(FileName.data(), Listed);
      if (Fd >= 0)
        AskFor(Fd);
      Hold.lock();
    }
  }

  // At exit the requests still waiting are of no use.
  void CloseQueued() {
    for (; Size > 0; --Size, Head = (Head + 1) % Slots.size())
      if (Slots[Head].Fd >= 0)
        ::close(Slots[Head].Fd);
  }

  struct TSlot {
    std::string FileName; // used when Fd is negative
    bool Listed = true;
    int Fd = -1;
  };

  static constexpr size_t QueueSize = 256;
  std::mutex Lock;
  std::condition_variable Wake;
  std::array<TSlot, QueueSize> Slots; // a ring: Size requests from Head on
  size_t Capacity = DescriptorsToHold();
  size_t Head = 0;
  size_t Size = 0;
  bool Stop = false;
  std::thread Thread;
};

// A look-up of a name not yet cached holds its folder's lock while the
// file's inode is read, and a rename or a new file must wait for that lock:
// in a run that changes folders the run opens the files ahead itself and
// hands the thread only the asking. In a run that only reads, the thread's
// look-ups hold up nothing and overlap the inode waits with the run's work.
bool OpensAheadItself() noexcept { return ReadAheadSettings.Run == TRunKind::ChangesFolders; }

} // namespace

bool TFolderReadAhead::HasRoom() noexcept {
  const TReadAheadMode Mode = ReadAheadSettings.Mode;
  return Mode != TReadAheadMode::Off && RoomWhen(Mode == TReadAheadMode::Always || posix::ColdReadSeen);
}

void TFolderReadAhead::Request(std::string_view Name) {
  ++Pending;
  // The names of a list run stand as they were given; a folder's were listed.
  const bool Listed = !Dir.empty();
  const std::string FileName = Listed ? JoinPath(Dir, Name) : std::string(Name);
  TRequester* Requester = ReadAheadSettings.OwnThread ? TRequester::Get() : nullptr;
  if (Requester != nullptr && !OpensAheadItself() && Requester->Push(FileName, Listed, -1))
    return;
  const int Fd = OpenAhead(FileName.c_str(), Listed);
  if (Fd >= 0 && (Requester == nullptr || !Requester->Push(FileName, Listed, Fd)))
    AskFor(Fd);
}

} // namespace rtl
