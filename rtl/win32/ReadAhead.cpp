// SPDX-License-Identifier: MIT
#include "../ReadAhead.h"

namespace rtl {

// Windows has no hint that brings a file range into the cache and returns:
// PrefetchVirtualMemory needs a mapped view of each file, and an overlapped
// ReadFile keeps a handle and a buffer per file until it completes. Either
// would hold handles and memory across files, or take a second thread, for
// a gain that cannot be measured where this build is tested (under Wine),
// so the window stays shut and a run reads as it always has.
bool TFolderReadAhead::HasRoom() const noexcept { return false; }

void TFolderReadAhead::Request(std::string_view /*Name*/) { ++Pending; }

} // namespace rtl
