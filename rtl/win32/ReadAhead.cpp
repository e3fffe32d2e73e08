#include "../ReadAhead.h"

namespace rtl {

// Windows has no call that asks the cache manager to bring a file range in
// without reading it into the caller's memory: read-ahead there would take
// a second thread with its own buffers, for a gain nobody has measured on
// that platform. Its cache manager already reads a file's first access in
// large clusters, which covers an Exif segment, so the window stays shut.
bool TFolderReadAhead::HasRoom() const noexcept { return false; }

void TFolderReadAhead::Request(std::string_view /*Name*/) { ++FPending; }

} // namespace rtl
