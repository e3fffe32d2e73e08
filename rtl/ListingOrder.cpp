// SPDX-License-Identifier: MIT
#include "ListingOrder.h"

#include "AsciiCase.h"

#include <algorithm>

namespace rtl {

namespace {

// Compares names byte by byte after LowerAscii; when one folded name is a prefix of the other, the
// shorter comes first ("ab" before "ABC"). Names equal once folded fall back to their raw bytes,
// so "Readme" sorts before "readme" ('R' is 82, 'r' is 114). This last step keeps the order
// strict, as std::sort requires.
bool ListOrder(const TSearchRec& A, const TSearchRec& B) {
  const size_t N = std::min(A.Name.size(), B.Name.size());
  for (size_t I = 0; I < N; ++I) {
    // The casts make bytes of 128 and above compare after ASCII, matching the unsigned byte order
    // that the std::string comparison on the last line uses.
    const auto FA = static_cast<unsigned char>(LowerAscii(A.Name[I]));
    const auto FB = static_cast<unsigned char>(LowerAscii(B.Name[I]));
    if (FA != FB)
      return FA < FB;
  }
  if (A.Name.size() != B.Name.size())
    return A.Name.size() < B.Name.size();
  return A.Name < B.Name;
}

} // namespace

// Name must be NUL-terminated; the short-circuit reads Name[2] only when Name[1] is '.'.
bool IsDotOrDotDot(const char* Name) noexcept {
  return Name[0] == '.' && (Name[1] == '\0' || (Name[1] == '.' && Name[2] == '\0'));
}

bool IsTempCopyName(std::string_view Name) noexcept {
  constexpr size_t HexDigits = 16;
  // The length is checked first: 11 prefix bytes + 16 digits + 4 suffix bytes = 31.
  if (Name.size() != TempCopyPrefix.size() + HexDigits + TempCopySuffix.size() ||
      !Name.starts_with(TempCopyPrefix) || !Name.ends_with(TempCopySuffix))
    return false;
  const std::string_view Hex = Name.substr(TempCopyPrefix.size(), HexDigits);
  // Only lower-case hexadecimal digits match, so a name with 'A' to 'F' is not taken for a copy.
  return std::all_of(Hex.begin(), Hex.end(),
                     [](char C) { return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f'); });
}

void SortListing(std::vector<TSearchRec>& Entries) { std::sort(Entries.begin(), Entries.end(), ListOrder); }

} // namespace rtl
