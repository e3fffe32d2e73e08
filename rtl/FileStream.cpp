// SPDX-License-Identifier: MIT
#include "FileStream.h"

#include <algorithm>
#include <cstring>

namespace rtl {

// Bytes in memory need no read-ahead: the stream counts as found in the cache.
TFileStream::TFileStream(std::string_view Bytes) noexcept
    : Size(static_cast<int64_t>(Bytes.size())), FirstRead(TFirstRead::Cached), Memory(Bytes) {}

int32_t TFileStream::ReadMemoryAt(int64_t Offset, uint8_t* Buffer, int32_t Count) const noexcept {
  if (Offset < 0 || Count <= 0 || static_cast<uint64_t>(Offset) >= Memory->size())
    return 0;
  const size_t N = std::min(static_cast<size_t>(Count), Memory->size() - static_cast<size_t>(Offset));
  std::memcpy(Buffer, Memory->data() + Offset, N);
  return static_cast<int32_t>(N);
}

} // namespace rtl
