// SPDX-License-Identifier: MIT
#include "../ReadAhead.h"
#include "../FileNames.h"
#include "CacheState.h"

#include <cstdint>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace rtl {

namespace {

// Every ProbeEvery-th file ahead is first looked up in the cache; after
// WarmProbesToStop found there in a row the read-ahead rests until a read
// has to wait again. A warm folder with a few files evicted costs little.
constexpr uint32_t ProbeEvery = 16;
constexpr uint32_t WarmProbesToStop = 8;
uint32_t Requests = 0;
uint32_t WarmProbes = 0;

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

} // namespace

bool TFolderReadAhead::HasRoom() const noexcept {
  switch (ReadAheadSettings.Mode) {
  case TReadAheadMode::Off:
    return false;
  case TReadAheadMode::Adaptive:
    if (!posix::ColdReadSeen)
      return false;
    break;
  case TReadAheadMode::Always:
    break;
  }
  return Pending < ReadAheadSettings.Files;
}

// The same open flags as the reader's own: a FIFO put in place of a photo
// cannot block it. WILLNEED starts the reads and returns without waiting.
void TFolderReadAhead::Request(std::string_view Name) {
  ++Pending;
  const std::string FileName = JoinPath(Dir, Name);
  const int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (Fd < 0)
    return;
  Probe(Fd);
  ::posix_fadvise(Fd, 0, ReadAheadBytes, POSIX_FADV_WILLNEED);
  ::close(Fd);
}

} // namespace rtl
