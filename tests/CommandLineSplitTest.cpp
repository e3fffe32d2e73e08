// SPDX-License-Identifier: MIT
// How a raw command line becomes the program's arguments. Only Windows
// hands the program a raw line; the rule is the same text on every build.
#include "rtl/Arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

TEST(SplitCommandLine, QuotesGroupAndVanishBackslashesAreOrdinary) {
  const struct {
    std::string Line;
    Words Expected;
  } Cases[] = {
      {"snapstamp /i a.jpg", {"/i", "a.jpg"}},
      {"\"C:\\Program Files\\snapstamp.exe\" /c \"my photo.jpg\"", {"/c", "my photo.jpg"}},
      // Quotes toggle grouping wherever they stand and are never kept.
      {"snapstamp \"/t:Bob\"\"s\" IMG1.jpg", {"/t:Bobs", "IMG1.jpg"}},
      {"snapstamp a\"b c\"d", {"ab cd"}},
      {"snapstamp \"unterminated word", {"unterminated word"}},
      // A backslash never escapes a quote.
      {"snapstamp \"/t:Rome\\\" IMG1.jpg", {"/t:Rome\\", "IMG1.jpg"}},
      {"snapstamp \\\\server\\share\\a.jpg C:\\x\\", {"\\\\server\\share\\a.jpg", "C:\\x\\"}},
      // Blanks and every control character separate words.
      {"snapstamp /s\x01IMG1.jpg", {"/s", "IMG1.jpg"}},
      {"  snapstamp \t a\r\nb\x1F"
       "c  ",
       {"a", "b", "c"}},
      // An empty pair of quotes is an empty argument (the command line's
      // reader drops those that are no option's value), and a program name.
      {"snapstamp \"\" a \"\"\"\" b", {"", "a", "", "b"}},
      {"\"\" a", {"a"}},
      {"snapstamp", {}},
      {"", {}},
      {"   ", {}},
      // DEL and the bytes of UTF-8 sequences belong to the word.
      {"snapstamp z\xE5\x86\x99\xE7\x9C\x9F.jpg a\x7F"
       "b",
       {"z\xE5\x86\x99\xE7\x9C\x9F.jpg", "a\x7F"
                                         "b"}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Line);
    EXPECT_EQ(rtl::SplitCommandLine(C.Line), C.Expected);
  }
}

} // namespace
