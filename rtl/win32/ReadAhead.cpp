// SPDX-License-Identifier: MIT
#include "../ReadAhead.h"

namespace rtl {

// Windows has no hint that brings a file range into the cache and returns:
// PrefetchVirtualMemory needs a mapped view of each file, and an overlapped
// ReadFile keeps a handle and a buffer per file until it completes. A
// thread reading the files ahead, as the POSIX build's asks for them, would
// read every file twice on a warm run, as nothing tells a cached file from
// one on disk without reading it. A file another thread holds open or
// mapped can also refuse the run's own rename of it. And the gain cannot be
// measured where this build is tested (under Wine). So the window stays
// shut and a run reads as it always has.
bool TFolderReadAhead::HasRoom() noexcept { return RoomWhen(false); }

void TFolderReadAhead::Request(std::string_view /*Name*/) { ++Pending; }

} // namespace rtl
