// SPDX-License-Identifier: MIT
#include "StringList.h"

#include "NameCompare.h"

namespace rtl {

namespace {

// Room for the tags of a usual photo, taken at once.
constexpr size_t FirstTextRoom = 4096;
constexpr size_t FirstLineRoom = 64;

} // namespace

// Reserves room only when the list is empty; after Clear the capacity is kept, so the reserve does
// nothing then. Returns the offset where the new line's text begins.
size_t TStringList::StartLine() {
  if (Lines.empty()) {
    Text.reserve(FirstTextRoom);
    Lines.reserve(FirstLineRoom);
  }
  return Text.size();
}

void TStringList::EndLine(size_t Begin, size_t EqualsAt) {
  const size_t End = Text.size();
  // EqualsAt counts from the line's start. For Begin 10 and "Make=X", EqualsAt is 4, so NameEnd is
  // 14 and End is 16.
  const size_t NameEnd = EqualsAt == std::string_view::npos ? End : Begin + EqualsAt;
  try {
    Lines.push_back({Begin, End, NameEnd});
  } catch (...) {
    Text.resize(Begin);
    throw;
  }
}

void TStringList::Clear() noexcept {
  Text.clear();
  Lines.clear();
}

std::string_view TStringList::operator[](int32_t Index) const {
  // at() also rejects a negative Index, since the cast turns -1 into a huge size_t.
  const TLine& L = Lines.at(static_cast<size_t>(Index));
  return std::string_view(Text).substr(L.Begin, L.End - L.Begin);
}

std::string_view TStringList::Name(int32_t Index) const {
  const TLine& L = Lines.at(static_cast<size_t>(Index));
  return std::string_view(Text).substr(L.Begin, L.NameEnd - L.Begin);
}

std::string_view TStringList::ValueFromIndex(int32_t Index) const {
  const TLine& L = Lines.at(static_cast<size_t>(Index));
  if (L.NameEnd == L.End)
    return {};
  // Skips the '=' itself. With NameEnd 14 and End 16, the value starts at 15 and is 1 byte long.
  return std::string_view(Text).substr(L.NameEnd + 1, L.End - L.NameEnd - 1);
}

int32_t TStringList::IndexOfName(std::string_view Wanted) const {
  for (int32_t I = 0; I < Count(); ++I)
    if (SameName(Name(I), Wanted))
      return I;
  return -1;
}

std::string TStringList::Value(std::string_view Wanted) const {
  const int32_t I = IndexOfName(Wanted);
  return I < 0 ? std::string() : std::string(ValueFromIndex(I));
}

std::vector<int32_t> TStringList::FirstIndexOfEachName() const {
  // An open-addressing table of line indices finds each name's first line:
  // no allocation per line.
  size_t Slots = 16;
  // Slots is a power of two, so the mask works, and at least twice the line count, so probing
  // always meets an empty slot. With 20 lines: 16, then 32, then 64.
  while (Slots < 2 * Lines.size())
    Slots *= 2;
  std::vector<int32_t> Table(Slots, -1);
  std::vector<int32_t> First(Lines.size());
  for (int32_t I = 0; I < Count(); ++I) {
    const std::string_view N = Name(I);
    size_t Slot = NameHash(N) & (Slots - 1);
    // Linear probing stops at a line of the same name or at an empty slot. This needs NameHash to
    // agree with SameName.
    while (Table[Slot] >= 0 && !SameName(Name(Table[Slot]), N))
      Slot = (Slot + 1) & (Slots - 1);
    // Only a name's first line is stored; its later duplicates map to it.
    if (Table[Slot] < 0)
      Table[Slot] = I;
    First[static_cast<size_t>(I)] = Table[Slot];
  }
  return First;
}

} // namespace rtl
