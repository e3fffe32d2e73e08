// SPDX-License-Identifier: MIT
#include "vxBounds.h"

#include "rtl/Exceptions.h"

#include <algorithm>

namespace exif {

TvxSpan CheckedSpan(uint64_t Offset, uint64_t Size, const TvxSpan& Within, const char* Message) {
  const auto Start = static_cast<uint64_t>(std::max<int64_t>(Within.Start, 0));
  // An inverted Within counts as empty, and with Offset at most End, End - Offset never wraps.
  // Example: Within [100,200), Offset 150, Size 60 raises, as 60 > 50.
  const auto End = static_cast<uint64_t>(std::max<int64_t>(Within.End, Within.Start));
  if (Within.Start < 0 || Offset < Start || Offset > End || Size > End - Offset)
    throw rtl::Exception(Message);
  return {static_cast<int64_t>(Offset), static_cast<int64_t>(Offset + Size)};
}

TvxSpan WholeFile(int64_t FileSize) noexcept { return {0, std::max<int64_t>(FileSize, 0)}; }

void TvxLimit::Step() {
  // Count is raised before the check, so with Max 10000 the 10001st step raises.
  if (++Count > Max)
    throw rtl::Exception(Message);
}

} // namespace exif
