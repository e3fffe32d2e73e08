// SPDX-License-Identifier: MIT
// The file formats besides JPEG that carry an Exif block. The format comes
// from the file's first bytes, never from its name. Each container has its
// own unit, which finds the Exif block and hands its span, the file offsets
// [Start, End), to the IFD walk of vxJpegInfo (TvxExifStream::ReadTiffBlock).
// Positions are 64-bit, so a block anywhere in the file is read.
#pragma once

#include "rtl/StringList.h"
#include "vxJpegInfo.h"

#include <cstdint>

namespace exif {

// A four-character code as a big-endian 32-bit value ('eXIf', 'meta').
constexpr uint32_t FourCC(const char (&Code)[5]) noexcept {
  return static_cast<uint32_t>(static_cast<uint8_t>(Code[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(Code[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(Code[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(Code[3]));
}

enum class TvxFormat : uint8_t {
  Jpeg,   // anything else too: the JPEG reader judges it as always
  Tiff,   // TIFF and TIFF-based raw files (vxTiffFile)
  Heif,   // HEIF, HEIC, AVIF: ISO base media files of an image brand (vxHeif)
  Cr3,    // Canon CR3: ISO base media with 'crx ' brand (vxCr3)
  Movie,  // MP4, MOV, M4V, 3GP, 3G2: any other ISO base media or QuickTime file (vxMovie)
  JpegXl, // JPEG XL container (vxJpegXl)
  Raf,    // Fujifilm RAF: an embedded JPEG (vxRaf)
  Png,    // (vxPng)
  WebP,   // RIFF WebP (vxWebP)
  Avi,    // RIFF AVI (vxAvi)
};

// What a file's first bytes say it is; with Magic the TIFF magic number of a
// TIFF-based file (42, or a maker's own). Leaves the position at 0.
TvxFormat DetectFormat(TvxExifStream& S, uint16_t& Magic);

// Detects the format and reads its Exif block. A JPEG file is read as it
// always was, errors of its marker scan and header included; for the other
// formats a fault in the container (a box or chunk past its end, too many
// of them, a missing item) gives false. Read errors of the system raise.
bool ReadContainerExif(TvxExifStream& S, rtl::TStringList& List);

bool ReadTiffFileExif(TvxExifStream& S, uint16_t Magic, rtl::TStringList& List);
bool ReadHeifExif(TvxExifStream& S, rtl::TStringList& List);
bool ReadCr3Exif(TvxExifStream& S, rtl::TStringList& List);
bool ReadJpegXlExif(TvxExifStream& S, rtl::TStringList& List);
bool ReadRafExif(TvxExifStream& S, rtl::TStringList& List);
bool ReadPngExif(TvxExifStream& S, rtl::TStringList& List);
bool ReadWebPExif(TvxExifStream& S, rtl::TStringList& List);
// Movies hold no Exif block: their reader lists the places that keep the
// recording time, then the DateTime line (see vxVideoDates.h). True once
// the 'moov' box is found.
bool ReadMovieExif(TvxExifStream& S, rtl::TStringList& List);
// The same for AVI files; true once the header list is found.
bool ReadAviExif(TvxExifStream& S, rtl::TStringList& List);

} // namespace exif
