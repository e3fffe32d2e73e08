// SPDX-License-Identifier: MIT
// ISO base media file format boxes (HEIF, AVIF, CR3 and the JPEG XL
// container): headers with 32-bit, 64-bit (size 1) and open (size 0) sizes,
// walked with limits on their number and nesting, and reads inside a box
// that never leave it.
#pragma once

#include "vxBounds.h"
#include "vxContainers.h"

#include <array>
#include <cstdint>

namespace exif {

struct TvxBox {
  uint32_t Type = 0;
  TvxSpan Whole;   // header and content
  TvxSpan Content; // after the header (and after a 'uuid' box's extended type)
  std::array<uint8_t, 16> Uuid{};
};

// Sequential big-endian reads inside one span; a read that would leave it
// raises "Box content past the end of its box".
class TvxBoxReader {
public:
  TvxBoxReader(TvxExifStream& AStream, const TvxSpan& AWithin) noexcept;

  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  uint64_t U64();
  // An unsigned value of 0, 4 or 8 bytes, as the sizes in 'iloc' give them.
  uint64_t Sized(uint8_t Bytes);
  void Skip(uint64_t Bytes);
  int64_t Position() const noexcept { return Pos; }

private:
  void Enter(uint64_t Bytes);

  TvxExifStream& Stream;
  TvxSpan Within;
  int64_t Pos;
};

// The boxes inside one span, one after another. Walks opened from a box of
// another walk share its count and nest one level deeper.
class TvxBoxWalk {
public:
  // The top level of a file: the boxes of Span.
  TvxBoxWalk(TvxExifStream& AStream, const TvxSpan& Span);
  // The boxes inside Parent's Content, skipping Skip bytes first (the
  // version and flags of a full box).
  TvxBoxWalk(TvxBoxWalk& Outer, const TvxBox& Parent, int64_t Skip = 0);
  TvxBoxWalk(const TvxBoxWalk&) = delete;
  TvxBoxWalk& operator=(const TvxBoxWalk&) = delete;

  // The next box, or false at the end of the span.
  bool Next(TvxBox& Box);
  // The next box of Type, or false when none follows.
  bool Find(uint32_t Type, TvxBox& Box);

  // A file that really carries Exif data has a few dozen boxes on the path
  // the reader takes (a phone's tiled image lists about a hundred items);
  // the cap stops a file of millions of empty boxes early.
  static constexpr int64_t MaxBoxes = 10000;
  // The reader's deepest path is moov/uuid/CMT1 in CR3 files.
  static constexpr int MaxDepth = 8;

private:
  TvxExifStream& Stream;
  TvxSpan Within;
  int64_t Pos;
  int Depth;
  TvxLimit OwnCount{MaxBoxes, "Too many boxes"};
  TvxLimit& Count;
};

} // namespace exif
