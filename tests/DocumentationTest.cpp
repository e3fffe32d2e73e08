// SPDX-License-Identifier: MIT
// The manual page must not drift from the program: it names every option
// the command line accepts, slash words and dash options.
#include "app/Options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The page's text with the roff escapes that can split a word removed.
std::string ManPageText() {
  std::ifstream In(SNAPSTAMP_MANPAGE, std::ios::binary);
  std::stringstream Raw;
  Raw << In.rdbuf();
  std::string Text = Raw.str();
  for (const std::string Escape : {"\\c", "\\fB", "\\fI", "\\fR", "\\&"}) {
    for (size_t At = Text.find(Escape); At != std::string::npos; At = Text.find(Escape, At))
      Text.erase(At, Escape.size());
  }
  for (size_t At = Text.find("\\-"); At != std::string::npos; At = Text.find("\\-", At))
    Text.erase(At, 1);
  return Text;
}

TEST(ManPage, MentionsEveryOption) {
  const std::string Text = ManPageText();
  ASSERT_FALSE(Text.empty()) << SNAPSTAMP_MANPAGE;
  for (const app::TOption& O : app::Options) {
    if (O.Slash.empty())
      continue;
    const std::string_view Option = O.Slash;
    // An option is documented where a paragraph starts with it in bold.
    const std::string Heading = ".B " + std::string(Option);
    const std::string TagHeading = ".BI " + std::string(Option);
    EXPECT_TRUE(Text.find(Heading) != std::string::npos || Text.find(TagHeading) != std::string::npos)
        << Option << " is not documented in the manual page";
  }
}

// Whether Line holds Option as a word of its own: "-i" is not found in "--info".
bool HasOptionWord(std::string_view Line, std::string_view Option) {
  for (size_t At = Line.find(Option); At != std::string_view::npos; At = Line.find(Option, At + 1)) {
    const bool Starts = At == 0 || Line[At - 1] == ' ' || Line[At - 1] == '"';
    const size_t End = At + Option.size();
    const bool Ends = End == Line.size() || Line[End] == ' ' || Line[End] == '"' || Line[End] == ',' ||
                      Line[End] == '=' || Line[End] == '\n';
    if (Starts && Ends)
      return true;
  }
  return false;
}

TEST(ManPage, MentionsEveryDashOption) {
  const std::string Text = ManPageText();
  ASSERT_FALSE(Text.empty()) << SNAPSTAMP_MANPAGE;
  std::vector<std::string_view> Headings;
  for (size_t At = Text.find("\n.B"); At != std::string::npos; At = Text.find("\n.B", At + 1))
    Headings.push_back(std::string_view(Text).substr(At + 1, Text.find('\n', At + 1) - At - 1));
  std::vector<std::string> Options = {std::string(app::EndOfOptions)};
  for (const app::TOption& O : app::Options) {
    // Both spellings head one paragraph.
    const std::string Long = "--" + std::string(O.Long);
    const std::string Short = O.Short != '\0' ? std::string("-") + O.Short : std::string();
    const bool Found = std::any_of(Headings.begin(), Headings.end(), [&](std::string_view H) {
      return HasOptionWord(H, Long) && (Short.empty() || HasOptionWord(H, Short));
    });
    EXPECT_TRUE(Found) << Long << " " << Short << " is not documented in the manual page";
  }
  EXPECT_TRUE(std::any_of(Headings.begin(), Headings.end(), [](std::string_view H) {
    return HasOptionWord(H, app::EndOfOptions);
  })) << "-- is not documented in the manual page";
}

// People read the page in the source tree too (man ./doc/snapstamp.1), so
// it carries the real version rather than a placeholder.
TEST(ManPage, CarriesTheProgramsVersion) {
  const std::string Text = ManPageText();
  const size_t Title = Text.find(".TH SNAPSTAMP 1 ");
  ASSERT_NE(Title, std::string::npos);
  const std::string TitleLine = Text.substr(Title, Text.find('\n', Title) - Title);
  EXPECT_NE(TitleLine.find("\"snapstamp " SNAPSTAMP_VERSION "\""), std::string::npos) << TitleLine;
}

TEST(ManPage, StatesEveryExitStatus) {
  const std::string Text = ManPageText();
  const size_t Section = Text.find(".SH EXIT STATUS");
  ASSERT_NE(Section, std::string::npos);
  for (const char* Status : {"\n.B 0\n", "\n.B 1\n", "\n.B 2\n", "\n.B 3\n"})
    EXPECT_NE(Text.find(Status, Section), std::string::npos) << Status;
}

} // namespace
