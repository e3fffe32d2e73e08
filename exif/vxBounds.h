// SPDX-License-Identifier: MIT
// The bounds checks of the container walks: every offset and size a
// container states is checked here, in 64 bits, against the range that must
// hold it, and every walk counts its steps against a named limit.
#pragma once

#include <cstdint>

namespace exif {

// The file offsets [Start, End).
struct TvxSpan {
  int64_t Start = 0;
  int64_t End = 0;
  int64_t Size() const noexcept { return End - Start; }
};

// The span of Size bytes at file offset Offset when it lies inside Within.
// Otherwise raises an rtl::Exception with Message, which names the limit
// that was hit ("Box past the end of its parent"). Sizes and offsets come
// from the file unsigned and are never added before they are compared.
TvxSpan CheckedSpan(uint64_t Offset, uint64_t Size, const TvxSpan& Within, const char* Message);

// The whole file as a span: reader positions reach every byte of it.
TvxSpan WholeFile(int64_t FileSize) noexcept;

// Counts the steps of one walk; the step past Max raises Message.
class TvxLimit {
public:
  constexpr TvxLimit(int64_t AMax, const char* AMessage) noexcept : Max(AMax), Message(AMessage) {}
  void Step();

private:
  int64_t Max;
  int64_t Count = 0;
  const char* Message;
};

} // namespace exif
