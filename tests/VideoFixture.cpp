// SPDX-License-Identifier: MIT
#include "VideoFixture.h"

#include "ExifFixture.h"

namespace fixture {

namespace {

// Writes the high 32 bits before the low 32, so the eight bytes run most significant first, as box
// sizes and version 1 movie headers need.
std::string BE64(uint64_t V) { return BE32(static_cast<uint32_t>(V >> 32)) + BE32(static_cast<uint32_t>(V)); }

// Only version 1 gets 64-bit creation and modification times and duration. Any other version, 2
// included, takes the 32-bit layout and keeps only the low 32 bits of Created. Version 0 makes a
// 100-byte payload (4 + 16 + 80) and a 108-byte box, a size the hostile tests cut out of 'moov' by
// hand; version 1 makes 112 and 120.
std::string Mvhd(uint8_t Version, uint64_t Created) {
  // Version and flags, creation and modification times, time scale,
  // duration; the rest of the header (rate, volume, matrix) left zero.
  const std::string Times = Version == 1 ? BE64(Created) + BE64(Created) + BE32(1000) + BE64(1000)
                                         : BE32(static_cast<uint32_t>(Created)) +
                                               BE32(static_cast<uint32_t>(Created)) + BE32(1000) + BE32(1000);
  return MovieBox("mvhd", std::string(1, static_cast<char>(Version)) + std::string(3, '\0') + Times +
                              std::string(80, '\0'));
}

// 'keys' and 'ilst' for Keys, each key's text its item's UTF-8 value.
std::string KeysAndItems(const std::vector<std::pair<std::string, std::string>>& Keys) {
  std::string KeyEntries, Items;
  for (size_t I = 0; I < Keys.size(); ++I) {
    // Each key entry counts its own 8-byte header: "com.apple.quicktime.creationdate" has 32
    // characters, so its entry is 40 bytes.
    KeyEntries += BE32(static_cast<uint32_t>(8 + Keys[I].first.size())) + "mdta" + Keys[I].first;
    // Type 1 and a zero locale come before the text, so a 24-character date makes a 40-byte data
    // box.
    const std::string Data = MovieBox("data", BE32(1) + BE32(0) + Keys[I].second);
    Items += BE32(static_cast<uint32_t>(8 + Data.size())) + BE32(static_cast<uint32_t>(I + 1)) + Data;
  }
  // The 'keys' payload starts with zero version and flags, then the entry count.
  return MovieBox("keys", BE32(0) + BE32(static_cast<uint32_t>(Keys.size())) + KeyEntries) +
         MovieBox("ilst", Items);
}

// Dereferences AppleDate, so it may only be called when a date is set, as Moov does. Apple's key
// always comes after OtherKeys.
std::string Meta(const TMovie& M) {
  std::vector<std::pair<std::string, std::string>> Keys;
  for (const std::string& Key : M.OtherKeys)
    Keys.emplace_back(Key, "value of " + Key);
  Keys.emplace_back("com.apple.quicktime.creationdate", *M.AppleDate);
  // Version and flags, a zero field, handler "mdta", 12 reserved zero bytes and an empty name make
  // 25 payload bytes.
  const std::string Hdlr = MovieBox("hdlr", BE32(0) + BE32(0) + "mdta" + std::string(12, '\0') + '\0');
  // Inside 'udta', 'meta' is a full box with four bytes of version and flags before its children;
  // directly in 'moov' it has none.
  const std::string Version = M.MetaPlace == TMetaPlace::UserData ? BE32(0) : std::string();
  return MovieBox("meta", Version + Hdlr + KeysAndItems(Keys));
}

} // namespace

std::string MovieBox(std::string_view Type, std::string_view Payload, bool LargeSize) {
  // The 64-bit size counts the 16-byte header: a 4-byte payload gives 20 here, against 12 with the
  // 32-bit size.
  if (LargeSize)
    return BE32(1) + std::string(Type) + BE64(Payload.size() + 16) + std::string(Payload);
  return BE32(static_cast<uint32_t>(Payload.size() + 8)) + std::string(Type) + std::string(Payload);
}

std::string MovieFtyp(const TMovie& M) {
  // An empty brand leaves no 'ftyp', so the file starts with 'moov' or 'mdat'.
  if (M.Brand.empty())
    return {};
  // Major brand, minor version 0x200, then the compatible list: the major brand again and
  // Compatible. With "isom" and "mp41" the box has 24 bytes.
  return MovieBox("ftyp", M.Brand + BE32(0x200) + M.Brand + M.Compatible);
}

std::string Moov(const TMovie& M) {
  // The movie header comes first in 'moov', before the track; the hostile tests rely on that to
  // cut it out.
  std::string Payload = M.MvhdVersion ? Mvhd(*M.MvhdVersion, M.CreationTime) : std::string();
  Payload += MovieBox("trak", MovieBox("tkhd", std::string(84, '\0')));
  // The two places exclude each other, so at most one 'meta' box is written.
  if (M.AppleDate && M.MetaPlace == TMetaPlace::Moov)
    Payload += Meta(M);
  if (M.AppleDate && M.MetaPlace == TMetaPlace::UserData)
    Payload += MovieBox("udta", Meta(M));
  return MovieBox("moov", Payload);
}

std::string MovieFile(const TMovie& M) {
  // The default 10 bytes of media data make an 18-byte 'mdat'.
  const std::string Mdat = MovieBox("mdat", M.MediaData);
  return MovieFtyp(M) + (M.MoovFirst ? Moov(M) + Mdat : Mdat + Moov(M));
}

namespace {

// A RIFF chunk, padded to an even size.
std::string AviChunk(std::string_view Type, std::string_view Data) {
  // The size field holds the unpadded length, and the pad byte lies outside it. "frame" gives size
  // 5 and 14 bytes in all; a 19-character IDIT gives size 19 and one zero byte after it.
  std::string S = std::string(Type) + LE32(static_cast<uint32_t>(Data.size())) + std::string(Data);
  if (Data.size() % 2 != 0)
    S += '\0';
  return S;
}

std::string AviList(std::string_view ListType, std::string_view Chunks) {
  // A LIST's data starts with its four-character list type, which its size counts.
  return AviChunk("LIST", std::string(ListType) + std::string(Chunks));
}

} // namespace

std::string Avi(std::optional<std::string_view> Idit) {
  const std::string Stream =
      AviList("strl", AviChunk("strh", std::string(56, '\0')) + AviChunk("strf", std::string(40, '\0')));
  // IDIT sits in 'hdrl' after the stream list, so its offset follows from the zero-filled headers
  // before it.
  const std::string Header = AviList("hdrl", AviChunk("avih", std::string(56, '\0')) + Stream +
                                                 (Idit ? AviChunk("IDIT", *Idit) : std::string()));
  const std::string Body = "AVI " + Header + AviList("movi", AviChunk("00dc", "frame"));
  // The RIFF size counts everything after itself, "AVI " included. The 'hdrl' LIST's size field
  // therefore lies at bytes 16 to 19.
  return "RIFF" + LE32(static_cast<uint32_t>(Body.size())) + Body;
}

std::vector<std::pair<std::string, std::string>> VideoSeeds() {
  // Unix time 1625389687, which the tests show as 2021:07:04 09:08:07 UTC, moved to the 1904 count
  // of movie headers.
  constexpr uint64_t July2021 = 1625389687 + Seconds1904To1970;
  const auto Apple = [](TMetaPlace Place) {
    return TMovie{.Brand = "qt  ",
                  .Compatible = "qt  ",
                  .CreationTime = July2021,
                  .AppleDate = "2021-07-04T11:08:07+0200",
                  .MetaPlace = Place,
                  .OtherKeys = {"com.apple.quicktime.make"}};
  };
  // The version 1 seed adds 2^32 seconds, so its time needs more than 32 bits. The asctime IDIT
  // gets an explicit length of 26, because a plain literal would stop at its NUL.
  return {
      {"video_mvhd_v0.mp4", MovieFile({.CreationTime = July2021})},
      {"video_mvhd_v1.mp4", MovieFile({.MvhdVersion = 1, .CreationTime = July2021 + (uint64_t{1} << 32)})},
      {"video_mvhd_zero.mp4", MovieFile({})},
      {"video_moov_first.m4v", MovieFile({.Brand = "M4V ", .CreationTime = July2021, .MoovFirst = true})},
      {"video_3gp.3gp", MovieFile({.Brand = "3gp4", .Compatible = "isom", .CreationTime = July2021})},
      {"video_3g2.3g2", MovieFile({.Brand = "3g2a", .Compatible = "isom", .CreationTime = July2021})},
      {"video_apple_key.mov", MovieFile(Apple(TMetaPlace::Moov))},
      {"video_apple_key_udta.mov", MovieFile(Apple(TMetaPlace::UserData))},
      {"video_quicktime_without_ftyp.mov",
       MovieFile({.Brand = "", .CreationTime = July2021, .MoovFirst = true})},
      {"video_idit_asctime.avi", Avi(std::string_view("Sun Jul 04 11:08:07 2021\n\0", 26))},
      {"video_idit_numeric.avi", Avi("2021:07:04 11:08:07")},
  };
}

} // namespace fixture
