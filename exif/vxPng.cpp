// SPDX-License-Identifier: MIT
// PNG: the Exif block is the data of the 'eXIf' chunk, a TIFF structure.
#include "vxBounds.h"
#include "vxContainers.h"

#include "rtl/Exceptions.h"

namespace exif {

namespace {

constexpr int64_t SignatureSize = 8;
// Length and type before the data, CRC after it.
constexpr int64_t ChunkOverhead = 12;
// PNG caps chunk lengths at 2^31 - 1.
constexpr uint32_t MaxChunkLength = 0x7FFFFFFF;
// A 100 MB image cut into 8 KiB data chunks has about 12,800 chunks; the
// cap ends a walk over a file of empty chunks early.
constexpr int64_t MaxChunks = 100000;

// The data of the first 'eXIf' chunk before 'IEND'; false when there is none.
bool FindExifChunk(TvxExifStream& S, const TvxSpan& File, TvxSpan& Data) {
  TvxLimit Chunks(MaxChunks, "Too many chunks");
  S.SetByteOrder(TByteOrder::BigEndian);
  for (int64_t Pos = SignatureSize; Pos < File.End;) {
    Chunks.Step();
    CheckedSpan(static_cast<uint64_t>(Pos), ChunkOverhead, File, "Chunk header past the end of the file");
    S.SetPosition(Pos);
    const auto Length = static_cast<uint32_t>(S.ReadLong());
    const auto Type = static_cast<uint32_t>(S.ReadLong());
    if (Length > MaxChunkLength)
      throw rtl::Exception("Chunk length above 2^31 - 1");
    const TvxSpan Chunk = CheckedSpan(static_cast<uint64_t>(Pos), ChunkOverhead + uint64_t{Length}, File,
                                      "Chunk past the end of the file");
    if (Type == FourCC("eXIf")) {
      Data = {Pos + 8, Pos + 8 + Length};
      return true;
    }
    if (Type == FourCC("IEND"))
      return false;
    Pos = Chunk.End;
  }
  return false;
}

} // namespace

bool ReadPngExif(TvxExifStream& S, rtl::TStringList& List) {
  const TvxSpan File = WholeFile(S.GetFileSize());
  TvxSpan Data;
  if (!FindExifChunk(S, File, Data))
    return false;
  return S.ReadTiffBlock(Data, TDirectoryKind::Main, List);
}

} // namespace exif
