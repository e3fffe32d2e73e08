// SPDX-License-Identifier: MIT
#include "vxExifItem.h"

#include "vxBoxes.h"

namespace exif {

bool ReadExifItem(TvxExifStream& S, const TvxSpan& Item, rtl::TStringList& List) {
  TvxBoxReader R(S, Item);
  const uint32_t Offset = R.U32();
  R.Skip(Offset);
  const TvxSpan Header =
      CheckedSpan(static_cast<uint64_t>(R.Position()), 8, Item, "TIFF header past the end of the Exif block");
  return S.ReadTiff({Header.Start, Item.End - 1}, TDirectoryKind::Main, List);
}

} // namespace exif
