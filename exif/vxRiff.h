// SPDX-License-Identifier: MIT
// RIFF files (WebP, AVI): after "RIFF", the size and the form type, a run
// of chunks, each a four-character type, a little-endian 32-bit size and
// its data, padded to an even size. A LIST chunk starts its data with a
// list type, then holds chunks of its own.
#pragma once

#include "vxBounds.h"
#include "vxJpegInfo.h"

#include <cstdint>

namespace exif {

// "RIFF", the RIFF size, the form type ("WEBP", "AVI ").
inline constexpr int64_t RiffHeaderSize = 12;

// The form type of a RIFF file, as a big-endian four-character code; the
// RIFF size goes to Size.
uint32_t ReadRiffHeader(TvxExifStream& S, const TvxSpan& File, uint32_t& Size);

struct TvxChunk {
  uint32_t Type = 0; // a big-endian four-character code ('EXIF', 'LIST')
  TvxSpan Data;
};

// The chunks inside one span, one after another, counted against a limit.
class TvxChunkWalk {
public:
  TvxChunkWalk(TvxExifStream& AStream, const TvxSpan& AWithin, int64_t MaxChunks) noexcept;

  // The next chunk, or false at the end of the span. Raises for a chunk
  // whose header or data lies past the span, and for the chunk past the
  // limit.
  bool Next(TvxChunk& Chunk);
  // The next chunk of Type, or false when none follows.
  bool Find(uint32_t Type, TvxChunk& Chunk);
  // The next LIST chunk of list type ListType; List receives the chunks it
  // holds, after the list type.
  bool FindList(uint32_t ListType, TvxSpan& List);

private:
  TvxExifStream& Stream;
  TvxSpan Within;
  int64_t Pos;
  TvxLimit Count;
};

} // namespace exif
