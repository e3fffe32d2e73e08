// SPDX-License-Identifier: MIT
// Fujifilm RAF: a header naming an embedded JPEG, which is read exactly as a
// JPEG file is.
#include "vxBounds.h"
#include "vxContainers.h"

namespace exif {

namespace {

// Big-endian offset and length of the embedded JPEG.
constexpr int64_t JpegOffsetAt = 84;
constexpr int64_t JpegLengthAt = 88;

} // namespace

bool ReadRafExif(TvxExifStream& S, rtl::TStringList& List) {
  const TvxSpan File = WholeFile(S.GetFileSize());
  CheckedSpan(JpegOffsetAt, JpegLengthAt + 4 - JpegOffsetAt, File, "RAF header past the end of the file");
  S.SetByteOrder(TByteOrder::BigEndian);
  S.SetPosition(JpegOffsetAt);
  const auto Offset = static_cast<uint32_t>(S.ReadLong());
  S.SetPosition(JpegLengthAt);
  const auto Length = static_cast<uint32_t>(S.ReadLong());
  const TvxSpan Jpeg = CheckedSpan(Offset, Length, File, "Embedded JPEG past the end of the file");
  if (Jpeg.Size() == 0)
    return false; // as for an empty JPEG file
  return ReadJpegExif(S, Jpeg.Start, List);
}

} // namespace exif
