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

// The brands that make an ISO base media file an image: HEIF's structural
// brands and those of its HEVC and AVC images and sequences, MIAF's and
// AVIF's. Every HEIF, HEIC and AVIF file names one of them.
constexpr std::string_view ImageBrands[] = {"mif1", "mif2", "msf1", "miaf", "heic", "heix",
                                            "heim", "heis", "hevc", "hevx", "hevm", "hevs",
                                            "avci", "avcs", "avif", "avis", "avio"};

// The box types a QuickTime movie without 'ftyp' starts with.
constexpr std::string_view QuickTimeFirstBoxes[] = {"moov", "mdat", "wide", "free", "skip", "pnot"};

// A file that starts with 'ftyp' is told by its brands: the major brand at
// 8, then the compatible brands from 16 to the end of the box. They are
// read from the window loaded when the file was opened, which holds any
// real 'ftyp' box whole. A CR3 file's major brand is 'crx '; a file of an
// image brand is HEIF; any other is a movie.
TvxFormat DetectIsoBmff(TvxExifStream& S, const THead& Head) {
  if (StartsWith(Head, "crx ", 8))
    return TvxFormat::Cr3;
  const auto BoxSize =
      static_cast<uint32_t>(static_cast<uint8_t>(Head[0]) << 24 | static_cast<uint8_t>(Head[1]) << 16 |
                            static_cast<uint8_t>(Head[2]) << 8 | static_cast<uint8_t>(Head[3]));
  const int64_t End = BoxSize < 8 ? S.GetWindowCount() : std::min<int64_t>(BoxSize, S.GetWindowCount());
  TvxFormat Format = TvxFormat::Movie;
  for (int64_t At = 8; At + 4 <= End && Format == TvxFormat::Movie; At += At == 8 ? 8 : 4) {
    std::array<char, 4> Brand{};
    for (int64_t I = 0; I < 4; ++I)
      Brand[static_cast<size_t>(I)] = static_cast<char>(S.ReadByteAt(At + I));
    const std::string_view Name(Brand.data(), Brand.size());
    if (std::find(std::begin(ImageBrands), std::end(ImageBrands), Name) != std::end(ImageBrands))
      Format = TvxFormat::Heif;
  }
  S.SetPosition(0);
  return Format;
}

bool IsQuickTimeMovie(const THead& Head) {
  return std::any_of(std::begin(QuickTimeFirstBoxes), std::end(QuickTimeFirstBoxes),
                     [&](std::string_view Type) { return StartsWith(Head, Type, 4); });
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
    return DetectIsoBmff(S, Head);
  if (IsQuickTimeMovie(Head))
    return TvxFormat::Movie;
  if (StartsWith(Head, {"\0\0\0\x0CJXL \r\n\x87\n", 12}))
    return TvxFormat::JpegXl;
  if (StartsWith(Head, "FUJIFILMCCD-RAW "))
    return TvxFormat::Raf;
  if (StartsWith(Head, "\x89PNG\r\n\x1A\n"))
    return TvxFormat::Png;
  if (StartsWith(Head, "RIFF") && StartsWith(Head, "WEBP", 8))
    return TvxFormat::WebP;
  if (StartsWith(Head, "RIFF") && StartsWith(Head, "AVI ", 8))
    return TvxFormat::Avi;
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
  case TvxFormat::Movie:
    return ReadMovieExif(S, List);
  case TvxFormat::Avi:
    return ReadAviExif(S, List);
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
