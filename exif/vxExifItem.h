// SPDX-License-Identifier: MIT
// The Exif data of HEIF items and JPEG XL boxes: a 4-byte big-endian offset,
// then the TIFF header that many bytes after it, the Exif block running to
// the end of the item.
#pragma once

#include "rtl/StringList.h"
#include "vxBounds.h"
#include "vxJpegInfo.h"

namespace exif {

bool ReadExifItem(TvxExifStream& S, const TvxSpan& Item, rtl::TStringList& List);

} // namespace exif
