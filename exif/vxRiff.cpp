// SPDX-License-Identifier: MIT
#include "vxRiff.h"

#include "vxContainers.h"

namespace exif {

namespace {

// Type and size before the data.
constexpr int64_t ChunkHeaderSize = 8;

} // namespace

// Checks that the 12 header bytes lie in File, reads the size at offset 4 little-endian, then
// switches to big-endian for the form type at offset 8. On return the stream is left big-endian
// and positioned after the header.
uint32_t ReadRiffHeader(TvxExifStream& S, const TvxSpan& File, uint32_t& Size) {
  CheckedSpan(0, RiffHeaderSize, File, "RIFF header past the end of the file");
  S.SetByteOrder(TByteOrder::LittleEndian);
  S.SetPosition(4);
  Size = static_cast<uint32_t>(S.ReadLong());
  S.SetByteOrder(TByteOrder::BigEndian);
  return static_cast<uint32_t>(S.ReadLong());
}

TvxChunkWalk::TvxChunkWalk(TvxExifStream& AStream, const TvxSpan& AWithin, int64_t MaxChunks) noexcept
    : Stream(AStream), Within(AWithin), Pos(AWithin.Start), Count(MaxChunks, "Too many chunks") {}

bool TvxChunkWalk::Next(TvxChunk& Chunk) {
  // The end test comes before Count.Step, so the limit counts only chunks actually read.
  if (Pos >= Within.End)
    return false;
  Count.Step();
  CheckedSpan(static_cast<uint64_t>(Pos), ChunkHeaderSize, Within,
              "Chunk header past the end of the RIFF data");
  Stream.SetPosition(Pos);
  Stream.SetByteOrder(TByteOrder::BigEndian);
  Chunk.Type = static_cast<uint32_t>(Stream.ReadLong());
  Stream.SetByteOrder(TByteOrder::LittleEndian);
  const auto Size = static_cast<uint32_t>(Stream.ReadLong());
  // Size comes from the file unchecked, so CheckedSpan is what keeps the data inside Within.
  Chunk.Data = CheckedSpan(static_cast<uint64_t>(Pos + ChunkHeaderSize), Size, Within,
                           "Chunk past the end of the RIFF data");
  // Example: a 5-byte chunk at Pos 12 has data 20..25, and the next chunk starts at 26. If an odd
  // chunk ends exactly at Within.End, Pos lands one past it and the next call returns false.
  Pos = Chunk.Data.End + (Size & 1); // chunks are padded to an even size
  return true;
}

bool TvxChunkWalk::Find(uint32_t Type, TvxChunk& Chunk) {
  while (Next(Chunk))
    if (Chunk.Type == Type)
      return true;
  return false;
}

bool TvxChunkWalk::FindList(uint32_t ListType, TvxSpan& List) {
  // Each Find resumes after the previous LIST chunk, so a list of another type is skipped whole,
  // and the walk never enters it.
  for (TvxChunk Chunk; Find(FourCC("LIST"), Chunk);) {
    if (Chunk.Data.Size() < 4)
      continue;
    // Next leaves the stream little-endian, so the list type needs big-endian set again to compare
    // as a four-character code.
    Stream.SetByteOrder(TByteOrder::BigEndian);
    Stream.SetPosition(Chunk.Data.Start);
    if (static_cast<uint32_t>(Stream.ReadLong()) == ListType) {
      List = {Chunk.Data.Start + 4, Chunk.Data.End};
      return true;
    }
  }
  return false;
}

} // namespace exif
