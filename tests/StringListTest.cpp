// SPDX-License-Identifier: MIT
#include "rtl/StringList.h"
#include "rtl/NameCompare.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Names that compare equal must hash equal, or a listing would show a
// repeated tag with its own value instead of the first one's.
TEST(ListNames, EqualNamesHashEqual) {
  const std::pair<std::string, std::string> Pairs[] = {
      {"DateTime", "DATETIME"},
      {"a", "A"},
      {"Tag 9A0B", "tag 9a0b"},
      {"12345678", "12345678"},
      {"abcdefghi", "ABCDEFGHI"},
      {"InteroperabilityIndex", "interoperabilityINDEX"},
      {"XaaaaaaaaMaaaaaaaaaZ", "xaaaaaaaamaaaaaaaaaz"},
      {"@[`{AZaz", "@[`{azAZ"},
      {"\xC3\x84rger", "\xC3\x84RGER"},
      {"", ""},
  };
  for (const auto& [A, B] : Pairs) {
    SCOPED_TRACE(A + " | " + B);
    ASSERT_TRUE(rtl::SameName(A, B));
    EXPECT_EQ(rtl::NameHash(A), rtl::NameHash(B));
  }
  // The folding touches A to Z only: the bytes beside them, and bytes
  // with the high bit set, are not folded onto others. (Windows reads both
  // of the last pair, which are no UTF-8, as the same replacement character.)
  std::vector<std::pair<std::string, std::string>> Apart = {{"@", "`"}, {"[", "{"}, {"Z", "z "}};
#ifndef _WIN32
  Apart.emplace_back("\xC1", "\xE1");
#endif
  for (const auto& [A, B] : Apart) {
    ASSERT_FALSE(rtl::SameName(A, B)) << A << " | " << B;
    EXPECT_NE(rtl::NameHash(A), rtl::NameHash(B)) << A << " | " << B;
  }
}

// The first line of each name, against the plain quadratic search, over
// names that repeat in other cases, share their first or last eight bytes,
// and differ only in length.
TEST(ListNames, FirstIndexOfEachNameFindsTheFirstLineOfTheName) {
  const std::vector<std::string> Names = {"DateTime",
                                          "DateTimeOriginal",
                                          "DATETIME",
                                          "Tag 0001",
                                          "tag 0001",
                                          "Tag 0002",
                                          "XResolution",
                                          "YResolution",
                                          "xresolution",
                                          "InteroperabilityIndex",
                                          "InteroperabilityVersion",
                                          "A",
                                          "a",
                                          "",
                                          "aaaaaaaaXaaaaaaaa",
                                          "aaaaaaaaYaaaaaaaa",
                                          "AAAAAAAAYAAAAAAAA",
                                          "aaaaaaaa",
                                          "aaaaaaaaa"};
  rtl::TStringList List;
  for (int Round = 0; Round < 40; ++Round)
    for (const std::string& N : Names)
      List.Add(N + "=" + std::to_string(Round));
  const std::vector<int32_t> First = List.FirstIndexOfEachName();
  ASSERT_EQ(First.size(), static_cast<size_t>(List.Count()));
  for (int32_t I = 0; I < List.Count(); ++I) {
    int32_t Expected = 0;
    while (!rtl::SameName(List.Name(Expected), List.Name(I)))
      ++Expected;
    EXPECT_EQ(First[static_cast<size_t>(I)], Expected) << List[I];
  }
}

TEST(ListLines, NameAndValueSplitAtTheFirstEqualsSign) {
  rtl::TStringList List;
  List.Add("Make=Canon");
  List.Add("NoValue");
  List.Add("Equation=a=b");
  List.AddNamed("UserComment", [](std::string& Text) { Text += "x=y"; });
  List.AddNamed("Empty", [](std::string&) {});
  const std::vector<std::string> Lines(List.begin(), List.end());
  EXPECT_EQ(Lines,
            (std::vector<std::string>{"Make=Canon", "NoValue", "Equation=a=b", "UserComment=x=y", "Empty="}));
  EXPECT_EQ(List.Name(1), "NoValue");
  EXPECT_EQ(List.ValueFromIndex(1), "");
  EXPECT_EQ(List.ValueFromIndex(2), "a=b");
  EXPECT_EQ(List.Value("usercomment"), "x=y");
  EXPECT_EQ(List.IndexOfName("EMPTY"), 4);
  EXPECT_EQ(List.Value("Absent"), "");
}

// A value whose reading fails halfway leaves no part of its line behind.
TEST(ListLines, AValueThatFailsLeavesTheListAsItWas) {
  rtl::TStringList List;
  List.Add("Make=Canon");
  EXPECT_THROW(List.AddNamed("Model",
                             [](std::string& Text) {
                               Text += "Canon EOS";
                               throw std::runtime_error("cut short");
                             }),
               std::runtime_error);
  List.Add("Software=GIMP");
  EXPECT_EQ(std::vector<std::string>(List.begin(), List.end()),
            (std::vector<std::string>{"Make=Canon", "Software=GIMP"}));
  EXPECT_THROW((void)List[2], std::out_of_range);
}

} // namespace
