// SPDX-License-Identifier: MIT
#include "vxExifItem.h"

#include "vxBoxes.h"

namespace exif {

bool ReadExifItem(TvxExifStream& S, const TvxSpan& Item, rtl::TStringList& List) {
  TvxBoxReader R(S, Item);
  const uint32_t Offset = R.U32();
  // The offset counts from the end of the 4-byte field; Skip raises when it leaves the item.
  R.Skip(Offset);
  return S.ReadTiffBlock({R.Position(), Item.End}, TDirectoryKind::Main, List);
}

} // namespace exif
