// SPDX-License-Identifier: MIT
// ISO base media and QuickTime movies (MP4, MOV, M4V, 3GP, 3G2): the
// recording time lies in the 'moov' box, as Apple's creation date in the
// movie's metadata ('meta' with 'keys' and 'ilst', in 'moov' or in
// 'moov/udta') and as the creation time of the movie header ('mvhd'). The
// media data before 'moov' may take gigabytes: the walk steps over it.
#include "vxBoxes.h"
#include "vxVideoDates.h"

#include "rtl/Exceptions.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exif {

namespace {

// The key of Apple's creation date in a movie's metadata.
constexpr std::string_view AppleCreationDateKey = "com.apple.quicktime.creationdate";

// A movie's metadata names a few dozen keys; the cap ends a walk over a
// 'keys' box of millions of entries early.
constexpr int64_t MaxKeys = 65536;

// What 'moov' holds of the recording time.
struct TMovieDates {
  std::optional<std::string> AppleCreationDate;
  std::optional<uint64_t> CreationTime;
};

// The creation time of the movie header: 32 bits in version 0, 64 in 1.
std::optional<uint64_t> ReadCreationTime(TvxExifStream& S, const TvxBox& Mvhd) {
  TvxBoxReader R(S, Mvhd.Content);
  const uint8_t Version = R.U8();
  R.Skip(3); // flags
  if (Version > 1)
    return std::nullopt;
  return Version == 1 ? R.U64() : R.U32();
}

// The 1-based index of AppleCreationDateKey in 'keys', 0 for none.
uint32_t CreationDateKey(TvxExifStream& S, const TvxBox& Keys) {
  TvxBoxReader R(S, Keys.Content);
  R.Skip(4); // version and flags
  const uint32_t Count = R.U32();
  TvxLimit Entries(MaxKeys, "Too many keys");
  for (uint32_t Index = 1; Index <= Count; ++Index) {
    Entries.Step();
    const uint32_t Size = R.U32(); // of the entry: size, namespace and name
    const uint32_t Namespace = R.U32();
    if (Size < 8)
      throw rtl::Exception("Key entry smaller than its header");
    const uint64_t NameSize = Size - 8;
    if (Namespace != FourCC("mdta") || NameSize != AppleCreationDateKey.size()) {
      R.Skip(NameSize);
      continue;
    }
    std::string Name;
    for (uint64_t I = 0; I < NameSize; ++I)
      Name += static_cast<char>(R.U8());
    if (Name == AppleCreationDateKey)
      return Index;
  }
  return 0;
}

// The text of the UTF-8 'data' box of the 'ilst' item whose type is Key.
std::optional<std::string> ItemText(TvxExifStream& S, TvxBoxWalk& InMeta, const TvxBox& Ilst, uint32_t Key) {
  constexpr uint32_t Utf8 = 1; // the data box's type indicator
  TvxBoxWalk Items(InMeta, Ilst);
  TvxBox Item, Data;
  if (!Items.Find(Key, Item))
    return std::nullopt;
  TvxBoxWalk InItem(Items, Item);
  if (!InItem.Find(FourCC("data"), Data))
    return std::nullopt;
  TvxBoxReader R(S, Data.Content);
  if (R.U32() != Utf8)
    return std::nullopt;
  R.U32(); // locale
  std::string Text;
  for (int64_t N = 0; N < MaxDateText && R.Position() < Data.Content.End; ++N)
    Text += static_cast<char>(R.U8());
  return Text;
}

// Whether a 'meta' box starts with its handler box: QuickTime's does,
// while ISO's starts with a version and flags first.
bool StartsWithHandler(TvxExifStream& S, const TvxBox& Meta) {
  if (Meta.Content.Size() < 8)
    return false;
  TvxBoxReader R(S, Meta.Content);
  R.U32();
  return R.U32() == FourCC("hdlr");
}

// Apple's creation date from a 'meta' box, when its keys name it.
std::optional<std::string> FindAppleCreationDate(TvxExifStream& S, TvxBoxWalk& Outer, const TvxBox& Meta) {
  TvxBoxWalk InMeta(Outer, Meta, StartsWithHandler(S, Meta) ? 0 : 4);
  std::optional<TvxBox> Keys, Ilst;
  for (TvxBox Box; InMeta.Next(Box);) {
    if (Box.Type == FourCC("keys") && !Keys)
      Keys = Box;
    else if (Box.Type == FourCC("ilst") && !Ilst)
      Ilst = Box;
  }
  if (!Keys || !Ilst)
    return std::nullopt;
  const uint32_t Key = CreationDateKey(S, *Keys);
  if (Key == 0)
    return std::nullopt;
  return ItemText(S, InMeta, *Ilst, Key);
}

// The same from the 'meta' box inside 'udta', where other writers put it.
std::optional<std::string> FindAppleCreationDateInUserData(TvxExifStream& S, TvxBoxWalk& InMoov,
                                                           const TvxBox& Udta) {
  TvxBoxWalk InUdta(InMoov, Udta);
  TvxBox Meta;
  if (!InUdta.Find(FourCC("meta"), Meta))
    return std::nullopt;
  return FindAppleCreationDate(S, InUdta, Meta);
}

// Runs Read, which reads one source; a fault inside that source leaves it
// unread and the walk goes on with the others. Read errors of the system
// raise.
template <typename TRead> void ReadSource(TRead Read) {
  try {
    Read();
  } catch (const rtl::EReadError&) {
    throw;
  } catch (const rtl::Exception&) {
  }
}

// The sources inside 'moov'. A fault in its boxes ends the walk there; the
// sources found before it stand.
TMovieDates FindMovieDates(TvxExifStream& S, TvxBoxWalk& Top, const TvxBox& Moov) {
  TMovieDates D;
  ReadSource([&] {
    TvxBoxWalk InMoov(Top, Moov);
    for (TvxBox Box; InMoov.Next(Box);) {
      if (Box.Type == FourCC("mvhd") && !D.CreationTime)
        ReadSource([&] { D.CreationTime = ReadCreationTime(S, Box); });
      else if (Box.Type == FourCC("meta") && !D.AppleCreationDate)
        ReadSource([&] { D.AppleCreationDate = FindAppleCreationDate(S, InMoov, Box); });
      else if (Box.Type == FourCC("udta") && !D.AppleCreationDate)
        ReadSource([&] { D.AppleCreationDate = FindAppleCreationDateInUserData(S, InMoov, Box); });
    }
  });
  return D;
}

} // namespace

bool ReadMovieExif(TvxExifStream& S, rtl::TStringList& List) {
  TvxBoxWalk Top(S, WholeFile(S.GetFileSize()));
  TvxBox Moov;
  if (!Top.Find(FourCC("moov"), Moov))
    return false;
  const TMovieDates D = FindMovieDates(S, Top, Moov);
  std::vector<TvxDateSource> Sources;
  if (D.AppleCreationDate)
    Sources.push_back(AppleCreationDate(*D.AppleCreationDate));
  if (D.CreationTime)
    Sources.push_back(MovieCreationTime(*D.CreationTime));
  AddVideoDates(S, Sources, List);
  return true;
}

} // namespace exif
