// SPDX-License-Identifier: MIT
#include "rtl/Exceptions.h"
#include "vxContainers.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace exif {

namespace {

// Enough for the longest signature, RAF's 16 bytes.
using THead = std::array<char, 16>;

// The first bytes of the file, from the window loaded when it was opened;
// the rest of Head stays zero in a shorter file.
THead ReadHead(TvxExifStream& S) {
  THead Head{};
  const int32_t N = std::min<int32_t>(S.GetWindowCount(), static_cast<int32_t>(Head.size()));
  for (int32_t I = 0; I < N; ++I)
    Head[static_cast<size_t>(I)] = static_cast<char>(S.ReadByteAt(I));
  S.SetPosition(0);
  return Head;
}

bool StartsWith(const THead& Head, std::string_view Signature, size_t At = 0) {
  return std::string_view(Head.data(), Head.size()).substr(At, Signature.size()) == Signature;
}

struct TTiffSignature {
  std::string_view Bytes;
  uint16_t Magic;
};

// TIFF in both byte orders, and the makers' variants: Olympus ORF and
// Panasonic RW2 carry a magic number of their own.
constexpr TTiffSignature TiffSignatures[] = {
    {{"II*\0", 4}, 42}, {{"MM\0*", 4}, 42}, {"IIRO", 0x4F52},
    {"IIRS", 0x5352},   {"MMOR", 0x4F52},   {{"IIU\0", 4}, 0x55},
};

TvxFormat DetectIsoBmff(const THead& Head) {
  if (StartsWith(Head, "crx ", 8))
    return TvxFormat::Cr3;
  return TvxFormat::Heif;
}

} // namespace

TvxFormat DetectFormat(TvxExifStream& S, uint16_t& Magic) {
  const THead Head = ReadHead(S);
  for (const TTiffSignature& T : TiffSignatures)
    if (StartsWith(Head, T.Bytes)) {
      Magic = T.Magic;
      return TvxFormat::Tiff;
    }
  if (StartsWith(Head, "ftyp", 4))
    return DetectIsoBmff(Head);
  if (StartsWith(Head, {"\0\0\0\x0CJXL \r\n\x87\n", 12}))
    return TvxFormat::JpegXl;
  if (StartsWith(Head, "FUJIFILMCCD-RAW "))
    return TvxFormat::Raf;
  if (StartsWith(Head, "\x89PNG\r\n\x1A\n"))
    return TvxFormat::Png;
  if (StartsWith(Head, "RIFF") && StartsWith(Head, "WEBP", 8))
    return TvxFormat::WebP;
  return TvxFormat::Jpeg;
}

namespace {

bool ReadDetected(TvxExifStream& S, TvxFormat Format, uint16_t Magic, rtl::TStringList& List) {
  switch (Format) {
  case TvxFormat::Tiff:
    return ReadTiffFileExif(S, Magic, List);
  case TvxFormat::Heif:
    return ReadHeifExif(S, List);
  case TvxFormat::Cr3:
    return ReadCr3Exif(S, List);
  case TvxFormat::JpegXl:
    return ReadJpegXlExif(S, List);
  case TvxFormat::Raf:
    return ReadRafExif(S, List);
  case TvxFormat::Png:
    return ReadPngExif(S, List);
  case TvxFormat::WebP:
    return ReadWebPExif(S, List);
  case TvxFormat::Jpeg:
    break;
  }
  return false;
}

} // namespace

bool ReadContainerExif(TvxExifStream& S, rtl::TStringList& List) {
  uint16_t Magic = 0;
  const TvxFormat Format = DetectFormat(S, Magic);
  if (Format == TvxFormat::Jpeg)
    return ReadJpegExif(S, 0, List);
  try {
    return ReadDetected(S, Format, Magic, List);
  } catch (const rtl::EReadError&) {
    throw;
  } catch (const rtl::Exception&) {
    return false;
  }
}

} // namespace exif
