// SPDX-License-Identifier: MIT
#include "DirListing.h"

#include "AsciiCase.h"

#include <algorithm>
#include <cstdint>

namespace rtl {

namespace {

// Compares byte by byte after folding A-Z, and the first folded bytes that differ decide as
// unsigned values, so any byte of a UTF-8 sequence sorts after every ASCII character: "Apple"
// against "apricot" meets 'p' and 'r' at the third byte and is true.
bool ListOrder(std::string_view A, std::string_view B) {
  const size_t N = std::min(A.size(), B.size());
  for (size_t I = 0; I < N; ++I) {
    const auto FA = static_cast<unsigned char>(LowerAscii(A[I]));
    const auto FB = static_cast<unsigned char>(LowerAscii(B[I]));
    if (FA != FB)
      return FA < FB;
  }
  // When one name is a prefix of the other once folded, the shorter one comes first: "img" before
  // "IMG1".
  if (A.size() != B.size())
    return A.size() < B.size();
  // Only names equal apart from case get here, and comparing their raw bytes puts "IMG" before
  // "img", which gives std::sort a strict order with no ties.
  return A < B;
}

constexpr size_t EntryHead = 3; // attribute byte, then the name's length, low byte first

} // namespace

bool IsDotOrDotDot(const char* Name) noexcept {
  return Name[0] == '.' && (Name[1] == '\0' || (Name[1] == '.' && Name[2] == '\0'));
}

bool ListingTooLarge(std::string* Reason) {
  if (Reason != nullptr)
    *Reason = "The folder holds more names than a listing can keep";
  return false;
}

std::string_view TDirListing::NameAt(uint32_t Start) const noexcept {
  const auto Byte = [&](size_t At) { return static_cast<size_t>(static_cast<uint8_t>(Block[Start + At])); };
  // The length is read low byte first, so the bytes 0x2C and 0x01 give 300.
  return std::string_view(Block).substr(Start + EntryHead, Byte(1) | (Byte(2) << 8));
}

TSearchRec TDirListing::operator[](size_t Index) const noexcept {
  const uint32_t Start = Starts[Index];
  return {NameAt(Start), static_cast<uint8_t>(Block[Start])};
}

bool TDirListing::Add(std::string_view Name, uint32_t Attr) {
  // Every check comes before the first push, so a refused entry leaves Block and Starts as they
  // were. The limit on End keeps each start within uint32_t, and Attr must fit the one attribute
  // byte.
  const size_t End = Block.size() + EntryHead + Name.size();
  if (Name.size() > 0xFFFF || End > UINT32_MAX || Attr > 0xFF)
    return false;
  Starts.push_back(static_cast<uint32_t>(Block.size()));
  Block.push_back(static_cast<char>(Attr));
  Block.push_back(static_cast<char>(Name.size() & 0xFF));
  Block.push_back(static_cast<char>(Name.size() >> 8));
  Block.append(Name);
  return true;
}

void TDirListing::Sort() {
  // Only Starts is reordered and Block keeps the order of adding, so operator[] walks the names in
  // sorted order.
  std::sort(Starts.begin(), Starts.end(),
            [this](uint32_t A, uint32_t B) { return ListOrder(NameAt(A), NameAt(B)); });
}

void TDirListing::Clear() noexcept {
  Block.clear();
  Starts.clear();
}

} // namespace rtl
