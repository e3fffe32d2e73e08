// SPDX-License-Identifier: MIT
#include "../ReadAhead.h"
#include "../FileNames.h"
#include "CacheState.h"
#include "FileCalls.h"
#include "HeldFiles.h"
#include "OpenRegular.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <sys/uio.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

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

// Whether the files ahead are asked for: on a cold disk, or when told.
bool AsksForReads() noexcept {
  return ReadAheadSettings.Mode == TReadAheadMode::Always || posix::ColdReadSeen;
}

// On a warm disk the thread still opens the files ahead, on a processor of
// its own, and asks for nothing: a look-up, the check that the file is a
// regular one and the open cost about as much as reading its header. Not
// in a copy run: there the thread takes the processor from the copies and
// the file system's own threads, and costs more than it saves (500 small
// copies: 42 against 30 ms).
bool OpensWarmFilesAhead() noexcept {
  static const bool SpareProcessor = std::thread::hardware_concurrency() > 1;
  return SpareProcessor && ReadAheadSettings.OwnThread &&
         ReadAheadSettings.Mode == TReadAheadMode::Adaptive && ReadAheadSettings.Run != TRunKind::Copies;
}

// WILLNEED starts the reads and returns without waiting.
void AskFor(int Fd) {
  Probe(Fd);
  ::posix_fadvise(Fd, 0, ReadAheadBytes, POSIX_FADV_WILLNEED);
}

// How long opening a file ahead takes, smoothed over the last few: on a
// local disk, cold or warm, microseconds; on a network share, a round trip
// or more per request. Written by whichever thread opened.
std::atomic<uint32_t> OpenMicros = 0;
constexpr uint32_t RemoteMicros = 1000;

posix::TOpenedFile OpenTimed(const char* FileName, int DirFd) noexcept {
  const auto Start = std::chrono::steady_clock::now();
  posix::TOpenedFile F = posix::OpenRegular(FileName, DirFd);
  const auto Took =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - Start);
  const int64_t Old = OpenMicros.load(std::memory_order_relaxed);
  const int64_t Sample = std::min<int64_t>(Took.count(), 1000000);
  OpenMicros.store(static_cast<uint32_t>(Old + (Sample - Old) / 8), std::memory_order_relaxed);
  return F;
}

// A folder whose files are requested, open for looking names up in it:
// a full name would look up each folder on its way again, and on a
// network share each one is a request.
struct TFolder {
  explicit TFolder(const std::string& Dir) : Fd(::open(Dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
  ~TFolder() {
    if (Fd >= 0)
      ::close(Fd);
  }
  TFolder(const TFolder&) = delete;
  TFolder& operator=(const TFolder&) = delete;
  const int Fd;
};

// One request: the full name the reader will ask for, and where to find it.
struct TRequest {
  std::string FileName;
  std::shared_ptr<const TFolder> Folder; // none: FileName as it stands
  size_t NameAt = 0;                     // where the name within Folder starts
  bool Ask = true;                       // for its reads, once open

  int DirFd() const noexcept { return Folder && Folder->Fd >= 0 ? Folder->Fd : AT_FDCWD; }
  const char* Name() const noexcept { return FileName.c_str() + (DirFd() == AT_FDCWD ? 0 : NameAt); }
};

// The folder of the last request, for the next ones while requests in it
// are held: the run goes through a folder's files before the next one's.
// Run thread only.
std::shared_ptr<const TFolder> FolderOf(const std::string& Dir) {
  static std::weak_ptr<const TFolder> Last;
  static std::string LastDir;
  std::shared_ptr<const TFolder> Folder = Last.lock();
  if (!Folder || LastDir != Dir) {
    Folder = std::make_shared<const TFolder>(Dir);
    Last = Folder;
    LastDir = Dir;
  }
  return Folder;
}

// A store whose opens take a round trip needs many requests in flight to
// keep up with the run: more threads are started while it stays so.
bool StoreIsRemote() noexcept { return OpenMicros.load(std::memory_order_relaxed) >= RemoteMicros; }

// The files requested ahead, in the order asked, each one opened and, when
// cold, asked for (by a thread of the read-ahead's, or in place), then held open
// until the run takes it to read it (see TakeHeldFile). A ticket numbers
// each request; Slots[Ticket % QueueSize] holds it from Head to Tail. On a
// cold local disk one thread keeps up: a request costs much processor time
// in the kernel (looking up the file, handing its reads to the device)
// and waits for the inode, which overlap with the run's own work (more
// threads were measured: no faster). On a remote store each request waits
// a round trip, and threads are added, up to MaxThreads, while the ones
// there are all busy. The threads allocate nothing and take no signal.
class THeldFiles {
public:
  static THeldFiles& Get() {
    static THeldFiles H;
    return H;
  }

  ~THeldFiles() {
    {
      const std::lock_guard<std::mutex> Hold(Lock);
      Stop = true;
    }
    Wake.notify_all();
    for (size_t I = 0; I < ThreadCount; ++I)
      Threads[I].join();
    for (; Head < Tail; ++Head)
      Release(Slots[Head % QueueSize]);
  }

  // Queues a request for FileName: to open and ask for it, or, when File
  // is open already, to ask for it. False when the queue is full.
  bool Push(const TRequest& Request, const posix::TOpenedFile& File) {
    bool WakeOne = false;
    {
      const std::lock_guard<std::mutex> Hold(Lock);
      if (Tail - Head == Capacity)
        return false;
      TSlot& Slot = Slots[Tail % QueueSize];
      Slot = {Request, Tail++, TState::Queued, File};
      WakeOne = Idle > 0;
      if (Idle == 0 && (ThreadCount == 0 || StoreIsRemote()))
        StartThread();
    }
    // A sleeping thread is woken only when one is idle: it costs a system call.
    if (WakeOne)
      Wake.notify_one();
    return true;
  }

  // Holds a file opened and asked for in place, when there is room.
  bool HoldDone(const TRequest& Request, const posix::TOpenedFile& File) {
    const std::lock_guard<std::mutex> Hold(Lock);
    if (Tail - Head == Capacity)
      return false;
    Slots[Tail % QueueSize] = {Request, Tail, TState::Done, File};
    ++Tail;
    return true;
  }

  bool Take(const std::string& FileName, posix::TOpenedFile& File) noexcept {
    std::unique_lock<std::mutex> Hold(Lock);
    uint64_t T = Head;
    while (T < Tail && Slots[T % QueueSize].Request.FileName != FileName)
      ++T;
    if (T == Tail)
      return false;
    for (; Head < T; ++Head)
      Release(Slots[Head % QueueSize]);
    NextToServe = std::max(NextToServe, Head);
    TSlot& Slot = Slots[T % QueueSize];
    // On a local disk the run opens a file the thread is still opening
    // rather than sleep until it has: its own open costs microseconds, a
    // sleep and a wake-up may cost a time slice on a busy machine.
    if (Slot.State == TState::InFlight && !StoreIsRemote()) {
      Release(Slot);
      Head = T + 1;
      NextToServe = std::max(NextToServe, Head);
      return false;
    }
    Done.wait(Hold, [&] { return Slot.State != TState::InFlight; });
    // A file the run opened ahead itself may not have been asked for yet.
    const bool Held = Slot.File.Fd >= 0;
    if (Held)
      File = std::exchange(Slot.File, {});
    Release(Slot);
    Head = T + 1;
    NextToServe = std::max(NextToServe, Head);
    return Held;
  }

  // Whether a thread makes the requests; tests turn threads off.
  bool CanServe() {
    const std::lock_guard<std::mutex> Hold(Lock);
    if (ThreadCount == 0)
      StartThread();
    return ThreadCount > 0;
  }

private:
  enum class TState : uint8_t { Free, Queued, InFlight, Done };
  struct TSlot {
    TRequest Request;
    uint64_t Ticket = 0;
    TState State = TState::Free;
    posix::TOpenedFile File; // Fd set when opened by the run or served
  };

  THeldFiles() = default;

  // Held descriptors count against the process's limit: at most half of
  // what the run does not need for itself.
  static uint64_t DescriptorsToHold() { return std::min(posix::SpareDescriptors() / 2, QueueSize); }

  // A slot the run passes over: its file, if open, is closed; a thread
  // busy with it closes what it has (it sees the slot is no longer its).
  static void Release(TSlot& Slot) noexcept {
    if (Slot.State != TState::InFlight && Slot.File.Fd >= 0)
      ::close(Slot.File.Fd);
    Slot.File.Fd = -1;
    Slot.State = TState::Free;
    Slot.Request.Folder.reset();
  }

  // Called with Lock held. Each thread serves requests with its own
  // descriptors in hand, so a quarter of the budget at most.
  void StartThread() {
    if (ThreadCount == Threads.size() || ThreadCount >= std::max<uint64_t>(1, Capacity / 4))
      return;
    sigset_t All;
    sigset_t Old;
    ::sigfillset(&All);
    ::pthread_sigmask(SIG_SETMASK, &All, &Old);
    try {
      Threads[ThreadCount] = std::thread([this] { Serve(); });
      ++ThreadCount;
    } catch (const std::system_error&) {
      // No thread: requests are made in place.
    }
    ::pthread_sigmask(SIG_SETMASK, &Old, nullptr);
  }

  // The next queued request, or none.
  TSlot* NextQueued() {
    for (NextToServe = std::max(NextToServe, Head); NextToServe < Tail; ++NextToServe)
      if (Slots[NextToServe % QueueSize].State == TState::Queued)
        return &Slots[NextToServe++ % QueueSize];
    return nullptr;
  }

  // A name is copied out of its slot, so that the request is made without
  // the lock. A name too long for the copy could not be opened.
  void Serve() {
    std::array<char, 4096> Name{};
    std::unique_lock<std::mutex> Hold(Lock);
    for (;;) {
      TSlot* Slot = nullptr;
      ++Idle;
      Wake.wait(Hold, [&] { return Stop || (Slot = NextQueued()) != nullptr; });
      --Idle;
      if (Stop)
        return;
      const uint64_t Ticket = Slot->Ticket;
      posix::TOpenedFile File = Slot->File;
      // Keeps the folder open while the request is made.
      const std::shared_ptr<const TFolder> Folder = Slot->Request.Folder;
      const int DirFd = Slot->Request.DirFd();
      const std::string_view ToOpen = Slot->Request.Name();
      // A request made warm is asked for all the same once the run met a
      // cold read meanwhile (a network share is found so at its first files).
      const bool Ask = Slot->Request.Ask || posix::ColdReadSeen;
      const bool Fits = ToOpen.size() < Name.size();
      if (File.Fd < 0 && Fits)
        std::copy(ToOpen.data(), ToOpen.data() + ToOpen.size() + 1, Name.begin());
      Slot->State = TState::InFlight;
      Hold.unlock();
      if (File.Fd < 0 && Fits)
        File = OpenTimed(Name.data(), DirFd);
      if (File.Fd >= 0 && Ask)
        AskFor(File.Fd);
      Hold.lock();
      Finish(*Slot, Ticket, File);
    }
  }

  // Called with Lock held.
  void Finish(TSlot& Slot, uint64_t Ticket, const posix::TOpenedFile& File) {
    if (Slot.Ticket != Ticket || Slot.State != TState::InFlight) {
      if (File.Fd >= 0)
        ::close(File.Fd);
      return;
    }
    Slot.File = File;
    Slot.State = TState::Done;
    Done.notify_all();
  }

  static constexpr uint64_t QueueSize = 256;
  std::mutex Lock;
  std::condition_variable Wake; // a request is queued
  std::condition_variable Done; // a request is done
  std::array<TSlot, QueueSize> Slots;
  uint64_t Capacity = DescriptorsToHold();
  uint64_t Head = 0;
  uint64_t Tail = 0;
  uint64_t NextToServe = 0;
  size_t Idle = 0;
  bool Stop = false;
  std::array<std::thread, 16> Threads;
  size_t ThreadCount = 0;
};

// A look-up of a name not yet cached holds its folder's lock while the
// file's inode is read, and a rename or a new file must wait for that lock:
// in a run that changes folders on a local disk the run opens the files
// ahead itself and hands the thread only the asking. In a run that only
// reads, on a remote store, where the run would wait a round trip per
// file, and on a warm disk, whose names are cached and looked up without
// the lock, the threads' look-ups overlap with the run's work.
bool OpensAheadItself() noexcept {
  return ReadAheadSettings.Run != TRunKind::ReadsOnly && !StoreIsRemote() && AsksForReads();
}

} // namespace

bool TFolderReadAhead::HasRoom() noexcept {
  const TReadAheadMode Mode = ReadAheadSettings.Mode;
  return Mode != TReadAheadMode::Off && RoomWhen(AsksForReads() || OpensWarmFilesAhead());
}

void TFolderReadAhead::Request(std::string_view Name) {
  ++Pending;
  // The names of a list run stand as they were given; a folder's were listed.
  TRequest R;
  if (Dir.empty()) {
    R.FileName = Name;
  } else {
    R.FileName = JoinPath(Dir, Name);
    R.Folder = FolderOf(Dir);
    R.NameAt = R.FileName.size() - Name.size();
  }
  R.Ask = AsksForReads();
  THeldFiles& Held = THeldFiles::Get();
  const bool Threaded = ReadAheadSettings.OwnThread && Held.CanServe();
  if (Threaded && !OpensAheadItself() && Held.Push(R, {}))
    return;
  if (!R.Ask) // a warm file the thread cannot take: the run opens it
    return;
  const posix::TOpenedFile File = OpenTimed(R.Name(), R.DirFd());
  if (File.Fd < 0 || (Threaded && Held.Push(R, File)))
    return;
  AskFor(File.Fd);
  if (!Held.HoldDone(R, File))
    ::close(File.Fd);
}

} // namespace rtl

namespace rtl::posix {

bool TakeHeldFile(const std::string& FileName, TOpenedFile& File) noexcept {
  return THeldFiles::Get().Take(FileName, File);
}

} // namespace rtl::posix
