// SPDX-License-Identifier: MIT
// Canon CR3: inside 'moov', a 'uuid' box holds 'CMT1', a TIFF structure
// whose IFD0 is the main directory, and 'CMT2', one whose IFD0 is the Exif
// directory. Each box is its own Exif block.
#include "vxBoxes.h"

#include "rtl/Exceptions.h"

#include <optional>

namespace exif {

namespace {

// The extended type of the 'uuid' box that holds the CMT boxes.
constexpr std::array<uint8_t, 16> MetadataUuid = {0x85, 0xC0, 0xB6, 0x87, 0x82, 0x0F, 0x11, 0xE0,
                                                  0x81, 0x11, 0xF4, 0xCE, 0x46, 0x2B, 0x6A, 0x48};

struct TCmtBoxes {
  std::optional<TvxSpan> Main, Exif;
};

bool FindMetadataUuid(TvxBoxWalk& Walk, TvxBox& Box) {
  while (Walk.Find(FourCC("uuid"), Box))
    if (Box.Uuid == MetadataUuid)
      return true;
  return false;
}

TCmtBoxes FindCmtBoxes(TvxBoxWalk& Top) {
  TCmtBoxes C;
  TvxBox Moov, Uuid, Box;
  if (!Top.Find(FourCC("moov"), Moov))
    return C;
  TvxBoxWalk InMoov(Top, Moov);
  if (!FindMetadataUuid(InMoov, Uuid))
    return C;
  for (TvxBoxWalk InUuid(InMoov, Uuid); InUuid.Next(Box);) {
    if (Box.Type == FourCC("CMT1") && !C.Main)
      C.Main = Box.Content;
    else if (Box.Type == FourCC("CMT2") && !C.Exif)
      C.Exif = Box.Content;
  }
  return C;
}

} // namespace

bool ReadCr3Exif(TvxExifStream& S, rtl::TStringList& List) {
  TvxBoxWalk Top(S, WholeFile(S.GetFileSize()));
  TvxBox Ftyp;
  if (!Top.Next(Ftyp) || Ftyp.Type != FourCC("ftyp"))
    return false;
  const TCmtBoxes C = FindCmtBoxes(Top);
  if (!C.Main)
    return false;
  const bool Ok = S.ReadTiffBlock(*C.Main, TDirectoryKind::Main, List);
  // As for an Exif IFD reached through its pointer: a failure shows as an
  // error line, and the main directory's result stands.
  if (C.Exif && !S.ReadTiffBlock(*C.Exif, TDirectoryKind::Exif, List) &&
      S.Keeps(TagName(TDirectoryKind::Main, TagExifIFD)))
    List.Add(TagName(TDirectoryKind::Main, TagExifIFD) + "=[ ERROR ]");
  return Ok;
}

} // namespace exif
