// SPDX-License-Identifier: MIT
// JPEG XL in its container: the 'Exif' box holds a 4-byte offset, then the
// TIFF structure that many bytes later. A compressed ('brob') Exif box is not
// read.
#include "vxBoxes.h"
#include "vxExifItem.h"

namespace exif {

bool ReadJpegXlExif(TvxExifStream& S, rtl::TStringList& List) {
  TvxBoxWalk Top(S, WholeFile(S.GetFileSize()));
  TvxBox Exif;
  if (!Top.Find(FourCC("Exif"), Exif))
    return false;
  return ReadExifItem(S, Exif.Content, List);
}

} // namespace exif
