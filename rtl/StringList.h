// SPDX-License-Identifier: MIT
// An ordered, unsorted list of text lines of the form Name=Value.
// Duplicates are allowed; lookups find the first line whose name matches
// without regard to case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

class TStringList {
public:
  void Add(std::string Line) { Lines.push_back(std::move(Line)); }
  void Clear() noexcept { Lines.clear(); }
  int32_t Count() const noexcept { return static_cast<int32_t>(Lines.size()); }
  const std::string& operator[](int32_t Index) const { return Lines.at(static_cast<size_t>(Index)); }

  // The text before the first "=" of line Index (the whole line when it has none).
  std::string_view Name(int32_t Index) const;
  // The text after the first "=" of line Index (empty when it has none).
  std::string_view ValueFromIndex(int32_t Index) const;
  // Index of the first line named Name, or -1.
  int32_t IndexOfName(std::string_view Name) const;
  // The value of the first line named Name, or the empty text.
  std::string Value(std::string_view Name) const;
  // For every line, the index of the first line with the same name; one
  // pass, so listing a long list stays linear.
  std::vector<int32_t> FirstIndexOfEachName() const;

  auto begin() const noexcept { return Lines.begin(); }
  auto end() const noexcept { return Lines.end(); }

private:
  std::vector<std::string> Lines;
};

} // namespace rtl
