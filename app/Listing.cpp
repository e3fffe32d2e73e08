// SPDX-License-Identifier: MIT
#include "Listing.h"

#include "ProcessFile.h"
#include "RunState.h"
#include "rtl/Console.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace app {

namespace {

constexpr size_t ValuePiece = 48;
// After the first piece, at most this many characters of a value are
// printed: a hostile value keeps its listing bounded, as it always has.
constexpr size_t MaxValueTail = 65535;

// One listing line: the name right-aligned in 29 columns, ": ", the value.
void PrintTagLine(std::string_view Name, std::string_view Value) {
  static constexpr std::string_view Spaces = "                             ";
  static_assert(Spaces.size() == 29);
  rtl::WriteLine({Spaces.substr(std::min(Name.size(), Spaces.size())), Name, ": ", Value});
}

void PrintTags(const rtl::TStringList& List) {
  const std::vector<int32_t> First = List.FirstIndexOfEachName();
  for (int32_t I = 0; I < List.Count(); ++I) {
    const std::string_view Name = List.Name(I);
    std::string_view Value = List.ValueFromIndex(First[static_cast<size_t>(I)]);
    if (Value.empty())
      Value = "[Unsupported]";
    PrintTagLine(Name, Value.substr(0, ValuePiece));
    if (Value.size() <= ValuePiece)
      continue;
    std::string_view Tail = Value.substr(ValuePiece, MaxValueTail);
    for (; !Tail.empty(); Tail.remove_prefix(std::min(Tail.size(), ValuePiece)))
      PrintTagLine("", Tail.substr(0, ValuePiece));
  }
}

} // namespace

void ListFile(const std::string& FileName, const rtl::TStringList& List) {
  ++RunState.FileCount;
  rtl::WriteLine("Information for: " + RelativeName(FileName));
  PrintTags(List);
  rtl::WriteLine("");
}

} // namespace app
