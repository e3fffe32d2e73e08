// SPDX-License-Identifier: MIT
// WebP: a RIFF file whose 'EXIF' chunk holds the TIFF structure (some
// writers put "Exif\0\0" before it).
#include "vxBounds.h"
#include "vxContainers.h"
#include "vxRiff.h"

#include <string>

namespace exif {

namespace {

// A WebP file has a handful of chunks; animations have one per frame, and
// ten thousand frames is far more than any real one.
constexpr int64_t MaxChunks = 10000;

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
  const TvxSpan File = WholeFile(S.GetFileSize());
  uint32_t Size = 0;
  ReadRiffHeader(S, File, Size);
  const TvxSpan Riff = CheckedSpan(8, Size, File, "RIFF size past the end of the file");
  TvxChunkWalk Chunks(S, {RiffHeaderSize, Riff.End}, MaxChunks);
  TvxChunk Exif;
  if (!Chunks.Find(FourCC("EXIF"), Exif))
    return false;
  return S.ReadTiffBlock({TiffStart(S, Exif.Data), Exif.Data.End}, TDirectoryKind::Main, List);
}

} // namespace exif
