// SPDX-License-Identifier: MIT
// WebP: a RIFF file whose 'EXIF' chunk holds the TIFF structure (some
// writers put "Exif\0\0" before it).
#include "vxBounds.h"
#include "vxContainers.h"

#include <string>

namespace exif {

namespace {

// "RIFF", the RIFF size, "WEBP".
constexpr int64_t RiffHeaderSize = 12;
// Type and size before the data.
constexpr int64_t ChunkHeaderSize = 8;
// A WebP file has a handful of chunks; animations have one per frame, and
// ten thousand frames is far more than any real one.
constexpr int64_t MaxChunks = 10000;

// The RIFF payload, checked against the file.
TvxSpan RiffSpan(TvxExifStream& S, const TvxSpan& File) {
  CheckedSpan(0, RiffHeaderSize, File, "RIFF header past the end of the file");
  S.SetByteOrder(TByteOrder::LittleEndian);
  S.SetPosition(4);
  const auto Size = static_cast<uint32_t>(S.ReadLong());
  return CheckedSpan(8, Size, File, "RIFF size past the end of the file");
}

bool FindExifChunk(TvxExifStream& S, const TvxSpan& Riff, TvxSpan& Data) {
  TvxLimit Chunks(MaxChunks, "Too many chunks");
  for (int64_t Pos = RiffHeaderSize; Pos < Riff.End;) {
    Chunks.Step();
    CheckedSpan(static_cast<uint64_t>(Pos), ChunkHeaderSize, Riff,
                "Chunk header past the end of the RIFF data");
    S.SetPosition(Pos);
    S.SetByteOrder(TByteOrder::BigEndian);
    const auto Type = static_cast<uint32_t>(S.ReadLong());
    S.SetByteOrder(TByteOrder::LittleEndian);
    const auto Size = static_cast<uint32_t>(S.ReadLong());
    const TvxSpan Chunk = CheckedSpan(static_cast<uint64_t>(Pos + ChunkHeaderSize), Size, Riff,
                                      "Chunk past the end of the RIFF data");
    if (Type == FourCC("EXIF")) {
      Data = Chunk;
      return true;
    }
    Pos = Chunk.End + (Size & 1); // chunks are padded to an even size
  }
  return false;
}

// The start of the TIFF header: after "Exif\0\0" when the chunk begins so.
int64_t TiffStart(TvxExifStream& S, const TvxSpan& Data) {
  if (Data.Size() < 6)
    return Data.Start;
  S.SetPosition(Data.Start);
  std::string Prefix(6, '\0');
  S.ReadBytes(Prefix, 6);
  return Prefix == std::string("Exif\0\0", 6) ? Data.Start + 6 : Data.Start;
}

} // namespace

bool ReadWebPExif(TvxExifStream& S, rtl::TStringList& List) {
  const TvxSpan Riff = RiffSpan(S, WholeFile(S.GetFileSize()));
  TvxSpan Data;
  if (!FindExifChunk(S, Riff, Data))
    return false;
  return S.ReadTiffBlock({TiffStart(S, Data), Data.End}, TDirectoryKind::Main, List);
}

} // namespace exif
