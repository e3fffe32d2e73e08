// SPDX-License-Identifier: MIT
// What the run has learnt about the page cache, shared by the file stream
// and the read-ahead.
#pragma once

namespace rtl::posix {

// Set when a first read of a file had to wait for the disk, or the file
// system could not say whether it would have to; cleared when the
// read-ahead keeps finding the files ahead in the cache already.
inline bool ColdReadSeen = false;

} // namespace rtl::posix
