// SPDX-License-Identifier: MIT
// What the run has learnt about the page cache, shared by the file stream
// and the read-ahead.
#pragma once

#include <atomic>
#include <cstdint>

namespace rtl::posix {

// Set when a first read of a file had to wait for the disk, or the file
// system could not say whether it would have to; cleared when the
// read-ahead keeps finding the files ahead in the cache already. The
// read-ahead's own thread clears it, the run sets and reads it.
inline std::atomic<bool> ColdReadSeen = false;

// A read-ahead starts after two first reads in a row had to wait: a warm
// run meets a single one now and then (a page evicted, or a cached read the
// kernel declines to do without waiting), and a cold folder loses only one
// more file's wait. Touched by the run's thread only.
inline uint32_t WaitedInARow = 0;

inline void NoteFirstRead(bool Waited) noexcept {
  WaitedInARow = Waited ? WaitedInARow + 1 : 0;
  if (WaitedInARow >= 2)
    ColdReadSeen = true;
}

} // namespace rtl::posix
