// SPDX-License-Identifier: MIT
// HEIF, HEIC and AVIF: in the top-level 'meta' box, 'iinf' names the item of
// type 'Exif' and 'iloc' gives its one extent, in the file or in 'idat'.
#include "vxBoxes.h"
#include "vxExifItem.h"

#include "rtl/Exceptions.h"

#include <optional>

namespace exif {

namespace {

// A phone's tiled image lists about a hundred items; sixty-five thousand
// caps the work on an 'iloc' or 'iinf' of millions of tiny entries.
constexpr int64_t MaxItems = 65536;

// Version and flags of a full box.
constexpr int64_t FullBoxHeader = 4;

struct TMetaBoxes {
  std::optional<TvxBox> Iinf, Iloc, Idat;
};

TMetaBoxes FindMetaBoxes(TvxBoxWalk& InMeta) {
  TMetaBoxes M;
  for (TvxBox Box; InMeta.Next(Box);) {
    std::optional<TvxBox>* const Slot = Box.Type == FourCC("iinf")   ? &M.Iinf
                                        : Box.Type == FourCC("iloc") ? &M.Iloc
                                        : Box.Type == FourCC("idat") ? &M.Idat
                                                                     : nullptr;
    if (Slot != nullptr && !*Slot)
      *Slot = Box;
  }
  return M;
}

// The ID of the first item of type 'Exif' in 'iinf'.
std::optional<uint32_t> ExifItemId(TvxExifStream& S, TvxBoxWalk& InMeta, const TvxBox& Iinf) {
  const uint8_t Version = TvxBoxReader(S, Iinf.Content).U8();
  TvxBoxWalk Entries(InMeta, Iinf, FullBoxHeader + (Version == 0 ? 2 : 4));
  TvxLimit Items(MaxItems, "Too many items");
  for (TvxBox Infe; Entries.Find(FourCC("infe"), Infe);) {
    Items.Step();
    TvxBoxReader R(S, Infe.Content);
    const uint8_t InfeVersion = R.U8();
    if (InfeVersion < 2)
      continue; // versions 0 and 1 carry no item type
    R.Skip(3);
    const uint32_t Id = InfeVersion == 2 ? R.U16() : R.U32();
    R.U16(); // protection index
    if (R.U32() == FourCC("Exif"))
      return Id;
  }
  return std::nullopt;
}

// Where one extent lies: Base + Offset bytes into Within, Length bytes long
// (0: up to the end of Within).
TvxSpan ExtentSpan(const TvxSpan& Within, uint64_t Base, uint64_t Offset, uint64_t Length) {
  constexpr const char* Past = "Exif item past the end of its data";
  const int64_t AfterBase = CheckedSpan(static_cast<uint64_t>(Within.Start), Base, Within, Past).End;
  const int64_t Start = CheckedSpan(static_cast<uint64_t>(AfterBase), Offset, Within, Past).End;
  if (Length == 0)
    return {Start, Within.End};
  return CheckedSpan(static_cast<uint64_t>(Start), Length, Within, Past);
}

struct TIlocLayout {
  uint8_t Version, OffsetSize, LengthSize, BaseOffsetSize, IndexSize;
  uint64_t ExtentBytes() const { return uint64_t{IndexSize} + OffsetSize + LengthSize; }
};

TIlocLayout ReadIlocLayout(TvxBoxReader& R) {
  TIlocLayout L{};
  L.Version = R.U8();
  if (L.Version > 2)
    throw rtl::Exception("Unknown iloc version");
  R.Skip(3);
  const uint8_t Sizes = R.U8(), MoreSizes = R.U8();
  L.OffsetSize = Sizes >> 4;
  L.LengthSize = Sizes & 0xF;
  L.BaseOffsetSize = MoreSizes >> 4;
  L.IndexSize = L.Version == 0 ? 0 : MoreSizes & 0xF;
  for (const uint8_t Size : {L.OffsetSize, L.LengthSize, L.BaseOffsetSize, L.IndexSize})
    if (Size != 0 && Size != 4 && Size != 8)
      throw rtl::Exception("Field size other than 0, 4 or 8");
  return L;
}

// The extent of item Id: in the file (construction method 0) or in 'idat' (1).
TvxSpan ItemExtent(TvxExifStream& S, const TMetaBoxes& M, uint32_t Id, const TvxSpan& File) {
  TvxBoxReader R(S, M.Iloc->Content);
  const TIlocLayout L = ReadIlocLayout(R);
  const uint32_t Count = L.Version < 2 ? R.U16() : R.U32();
  TvxLimit Items(MaxItems, "Too many items");
  for (uint32_t I = 0; I < Count; ++I) {
    Items.Step();
    const uint32_t ItemId = L.Version < 2 ? R.U16() : R.U32();
    const uint8_t Method = L.Version == 0 ? 0 : R.U16() & 0xF;
    R.U16(); // data reference index
    const uint64_t Base = R.Sized(L.BaseOffsetSize);
    const uint16_t Extents = R.U16();
    if (ItemId != Id) {
      R.Skip(Extents * L.ExtentBytes());
      continue;
    }
    if (Extents != 1)
      throw rtl::Exception("Exif item in more than one extent");
    R.Sized(L.IndexSize);
    const uint64_t Offset = R.Sized(L.OffsetSize);
    const uint64_t Length = R.Sized(L.LengthSize);
    if (Method == 0)
      return ExtentSpan(File, Base, Offset, Length);
    if (Method != 1)
      throw rtl::Exception("Exif item stored in another item or an unknown way");
    if (!M.Idat)
      throw rtl::Exception("Exif item in a missing 'idat' box");
    return ExtentSpan(M.Idat->Content, Base, Offset, Length);
  }
  throw rtl::Exception("Exif item without a location");
}

} // namespace

bool ReadHeifExif(TvxExifStream& S, rtl::TStringList& List) {
  const TvxSpan File = WholeFile(S.GetFileSize());
  TvxBoxWalk Top(S, File);
  TvxBox Box;
  if (!Top.Next(Box) || Box.Type != FourCC("ftyp") || !Top.Find(FourCC("meta"), Box))
    return false;
  TvxBoxWalk InMeta(Top, Box, FullBoxHeader);
  const TMetaBoxes M = FindMetaBoxes(InMeta);
  if (!M.Iinf || !M.Iloc)
    return false;
  const std::optional<uint32_t> Id = ExifItemId(S, InMeta, *M.Iinf);
  if (!Id)
    return false;
  return ReadExifItem(S, ItemExtent(S, M, *Id, File), List);
}

} // namespace exif
