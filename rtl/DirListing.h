// SPDX-License-Identifier: MIT
// A folder's listing as the runs hold it, and what the platform listings
// share so that every build delivers entries alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// One entry of a directory listing; Name points into the listing.
struct TSearchRec {
  std::string_view Name;
  uint32_t Attr = 0; // faDirectory for a subdirectory, faArchive for a file
};
inline constexpr uint32_t faDirectory = 0x10;
inline constexpr uint32_t faArchive = 0x20;

// The entries of one folder. A mask run holds a whole folder's listing while
// it works through it, so the names share one block: a folder of 50,000
// photos costs about 20 bytes a name rather than 60 in separate strings.
class TDirListing {
public:
  size_t Count() const noexcept { return Starts.size(); }
  TSearchRec operator[](size_t Index) const noexcept;
  // False, and nothing added, for a name longer than 65,535 bytes or one
  // that would take the block past 4 GiB.
  bool Add(std::string_view Name, uint32_t Attr);
  // By name with A-Z folded to lower case, ties broken byte by byte.
  void Sort();
  void Clear() noexcept;

private:
  std::string_view NameAt(uint32_t Start) const noexcept;

  std::string Block;            // per entry: attribute byte, 2-byte length, name
  std::vector<uint32_t> Starts; // where each entry begins in Block, in order
};

bool IsDotOrDotDot(const char* Name) noexcept;
// For a folder whose names do not fit a listing: false, with the reason.
bool ListingTooLarge(std::string* Reason);

} // namespace rtl
