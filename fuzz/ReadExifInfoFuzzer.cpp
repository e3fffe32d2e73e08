// SPDX-License-Identifier: MIT
// Feeds every input to the Exif reader from memory: the same windowed reads
// as over a file, without writing one. That the file is closed on every path
// is the stream's RAII; tests/RegressionTest.cpp checks it on every hostile
// input there.
#include "exif/vxJpegInfo.h"
#include "rtl/Exceptions.h"
#include "rtl/NameCompare.h"
#include "rtl/StringList.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Fail(const std::string& What) {
  std::fprintf(stderr, "ReadExifInfoFuzzer: %s\n", What.c_str());
  std::abort();
}

// How one read ended: its result, or the message it raised. BudgetSpent
// tells whether the walk stopped on its read budget.
std::string Outcome(std::string_view Bytes, rtl::TStringList& List, std::span<const std::string> OnlyNames,
                    bool& BudgetSpent) {
  List.Clear();
  exif::TvxExifStream S(Bytes);
  S.OnlyNames = OnlyNames;
  try {
    const bool Result = exif::ReadExifFromStream(S, List);
    BudgetSpent = S.BudgetSpent();
    return Result ? "true" : "false";
  } catch (const rtl::Exception& E) {
    // Truncated marker scan or header: raised to the caller by design.
    BudgetSpent = S.BudgetSpent();
    return E.GetMessage();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // Kept across runs so that the lists' storage is reused.
  static rtl::TStringList List;
  static rtl::TStringList Dates;
  const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);

  bool FullSpent = false, DatesSpent = false;
  const std::string Full = Outcome(Bytes, List, {}, FullSpent);
  for (const std::string_view Line : List)
    if (Line.find('=') == std::string_view::npos)
      Fail("line without '=': " + std::string(Line));

  // Renames read the date tags alone; that must end as the full read does
  // and keep exactly its lines of those names, in order. Names in other
  // case must match as the list's lookups do. When the full read spent its
  // read budget, the date read, which formats less, may read on: its first
  // lines are still the full read's.
  static const std::string DateNames[] = {"DateTimeOriginal", "datetimedigitized", "DateTime"};
  if (Outcome(Bytes, Dates, DateNames, DatesSpent) != Full && !FullSpent)
    Fail("reading only the dates ended differently");
  int32_t D = 0;
  for (int32_t I = 0; I < List.Count(); ++I) {
    const std::string_view Name = List.Name(I);
    const bool IsDate = std::any_of(std::begin(DateNames), std::end(DateNames),
                                    [&](const std::string& N) { return rtl::SameName(Name, N); });
    if (IsDate && (D >= Dates.Count() || Dates[D++] != List[I]))
      Fail("reading only the dates gave other lines");
  }
  if (D != Dates.Count() && !FullSpent)
    Fail("reading only the dates gave more lines");
  return 0;
}
