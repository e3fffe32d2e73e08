// SPDX-License-Identifier: MIT
// What the run has learnt about the page cache, shared by the file stream
// and the read-ahead.
#pragma once

#include <atomic>

namespace rtl::posix {

// Set when a first read of a file had to wait for the disk, or the file
// system could not say whether it would have to; cleared when the
// read-ahead keeps finding the files ahead in the cache already. The
// read-ahead's own thread clears it, the run sets and reads it.
inline std::atomic<bool> ColdReadSeen = false;

} // namespace rtl::posix
