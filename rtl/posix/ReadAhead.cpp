#include "../ReadAhead.h"
#include "../FileNames.h"
#include "CacheState.h"

#include <fcntl.h>
#include <unistd.h>

namespace rtl {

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
  return FPending < ReadAheadSettings.Files;
}

// The same open flags as the reader's own: a FIFO put in place of a photo
// cannot block it. WILLNEED starts the reads and returns without waiting.
void TFolderReadAhead::Request(std::string_view Name) {
  ++FPending;
  const std::string FileName = JoinPath(FDir, Name);
  const int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (Fd < 0)
    return;
  ::posix_fadvise(Fd, 0, ReadAheadBytes, POSIX_FADV_WILLNEED);
  ::close(Fd);
}

} // namespace rtl
