// SPDX-License-Identifier: MIT
// Builds small movie and AVI files in memory, for tests and the fuzzer's
// seeds: the boxes and chunks that keep a video's recording time, around
// media data that is only bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fixture {

// Seconds from 1904-01-01 to 1970-01-01, both 00:00:00 UTC: movie headers
// count from 1904.
inline constexpr uint64_t Seconds1904To1970 = 2082844800;

// Where a movie keeps Apple's creation date: in 'moov/meta' as Apple does
// (a 'meta' box without version and flags), or in 'moov/udta/meta' as
// other writers do (a full 'meta' box).
enum class TMetaPlace { Moov, UserData };

struct TMovie {
  // The major brand of 'ftyp' and one compatible brand; no 'ftyp' at all
  // when empty, as in old QuickTime files.
  std::string Brand = "isom";
  std::string Compatible = "mp41";
  // The movie header: version 0 (32-bit times) or 1 (64-bit); none when
  // MvhdVersion is empty.
  std::optional<uint8_t> MvhdVersion = 0;
  uint64_t CreationTime = 0; // seconds since 1904, UTC
  // Apple's creation date text, and where it is kept.
  std::optional<std::string> AppleDate = std::nullopt;
  TMetaPlace MetaPlace = TMetaPlace::Moov;
  // Keys named before Apple's, each with an item of its own.
  std::vector<std::string> OtherKeys = {};
  bool MoovFirst = false; // 'moov' before 'mdat', as after a "fast start"
  std::string MediaData = "media data";
};

// The box of that type: a 32-bit size, or 1 and a 64-bit size.
std::string MovieBox(std::string_view Type, std::string_view Payload, bool LargeSize = false);
// The 'ftyp' box of Movie (empty when it has no brand).
std::string MovieFtyp(const TMovie& Movie);
// The 'moov' box of Movie.
std::string Moov(const TMovie& Movie);
// A whole movie file: 'ftyp', then 'mdat' and 'moov' in the order asked.
std::string MovieFile(const TMovie& Movie);

// A RIFF AVI file whose header list holds a main header, one stream list
// and, when given, an 'IDIT' chunk with Idit's bytes; then 'movi'.
std::string Avi(std::optional<std::string_view> Idit);

// The fuzzer's seeds of every video form, as file name and bytes.
std::vector<std::pair<std::string, std::string>> VideoSeeds();

} // namespace fixture
