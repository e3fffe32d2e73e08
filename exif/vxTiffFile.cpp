// SPDX-License-Identifier: MIT
// TIFF files and the raw formats built on TIFF (CR2, NEF, NRW, ARW, SR2,
// DNG, PEF, SRW, 3FR, ERF, ORF, RW2 and others): the TIFF header is at offset
// 0, and the directories, IFD1 among them, may lie anywhere in a file of many
// megabytes, so the Exif block is the whole file.
#include "vxBounds.h"
#include "vxContainers.h"

namespace exif {

bool ReadTiffFileExif(TvxExifStream& S, uint16_t Magic, rtl::TStringList& List) {
  return S.ReadTiffBlock(WholeFile(S.GetFileSize()), TDirectoryKind::Main, List, Magic);
}

} // namespace exif
