// SPDX-License-Identifier: MIT
// An ordered, unsorted list of text lines of the form Name=Value.
// Duplicates are allowed; lookups find the first line whose name matches
// without regard to case.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

class TStringList {
public:
  // The lines lie end to end in one text, so that a list of a hundred
  // lines costs a couple of allocations rather than a hundred.
  void Add(std::string_view Line) {
    const size_t Begin = StartLine();
    Text.append(Line);
    EndLine(Begin, Line.find('='));
  }
  // Adds the line Name=Value, where AppendValue(std::string&) appends the
  // value to the text in place. Should it throw, the list stays as it was.
  template <typename TAppendValue> void AddNamed(std::string_view Name, TAppendValue AppendValue) {
    const size_t Begin = StartLine();
    TUndoLine Undo{Text, Begin};
    Text.append(Name).push_back('=');
    AppendValue(Text);
    Undo.Begin = std::string::npos;
    EndLine(Begin, std::min(Name.find('='), Name.size()));
  }
  void Clear() noexcept;
  int32_t Count() const noexcept { return static_cast<int32_t>(Lines.size()); }
  // Valid until the next line is added.
  std::string_view operator[](int32_t Index) const;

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

  class TIterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;
    TIterator() = default;
    TIterator(const TStringList* AList, int32_t AIndex) : List(AList), Index(AIndex) {}
    std::string_view operator*() const { return (*List)[Index]; }
    TIterator& operator++() {
      ++Index;
      return *this;
    }
    TIterator operator++(int) { return {List, Index++}; }
    bool operator==(const TIterator& Other) const noexcept { return Index == Other.Index; }

  private:
    const TStringList* List = nullptr;
    int32_t Index = 0;
  };
  TIterator begin() const noexcept { return {this, 0}; }
  TIterator end() const noexcept { return {this, Count()}; }

private:
  struct TLine {
    size_t Begin;
    size_t End;
    size_t NameEnd; // where "=" stands, or End when there is none
  };
  // Leaves the text as it was before a line whose value failed.
  struct TUndoLine {
    std::string& Text;
    size_t Begin;
    ~TUndoLine() {
      if (Begin != std::string::npos)
        Text.resize(Begin);
    }
  };
  size_t StartLine();
  void EndLine(size_t Begin, size_t EqualsAt);

  std::string Text;
  std::vector<TLine> Lines;
};

} // namespace rtl
