// SPDX-License-Identifier: MIT
// The shell completions must not drift from the program: they offer every
// dash option and every tag name "--date" accepts, and bash completes them.
#include "RunProgram.h"
#include "app/DashOptions.h"
#include "exif/vxJpegInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadText(const char* Name) {
  std::ifstream In(Name, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// Whether Word stands in Text between characters that cannot be part of a name.
bool HasWord(const std::string& Text, const std::string& Word) {
  const auto IsNameChar = [](char C) { return std::isalnum(static_cast<unsigned char>(C)) != 0 || C == '-'; };
  for (size_t At = Text.find(Word); At != std::string::npos; At = Text.find(Word, At + 1)) {
    const size_t End = At + Word.size();
    if ((At == 0 || !IsNameChar(Text[At - 1])) && (End == Text.size() || !IsNameChar(Text[End])))
      return true;
  }
  return false;
}

TEST(Completion, OffersEveryOptionAndTagName) {
  for (const char* Script : {SNAPSTAMP_BASH_COMPLETION, SNAPSTAMP_ZSH_COMPLETION}) {
    const std::string Text = ReadText(Script);
    ASSERT_FALSE(Text.empty()) << Script;
    for (const app::TDashOption& O : app::DashOptions) {
      EXPECT_TRUE(HasWord(Text, "--" + std::string(O.Long))) << Script << ": --" << O.Long;
      if (O.Short != '\0') {
        EXPECT_TRUE(HasWord(Text, std::string("-") + O.Short)) << Script << ": -" << O.Short;
      }
    }
    // Pointer tags carry blanks in their names and never a date.
    for (const std::string_view Name : exif::KnownTagNames())
      if (Name.find(' ') == std::string_view::npos) {
        EXPECT_TRUE(HasWord(Text, std::string(Name))) << Script << ": " << Name;
      }
  }
}

#ifndef _WIN32
// What bash offers for the words of a command line, the last one being completed.
std::string BashCompletes(const std::vector<std::string>& Words) {
  std::string Script = "source '" SNAPSTAMP_BASH_COMPLETION "'; COMP_WORDS=(snapstamp";
  for (const std::string& W : Words)
    Script += " '" + W + "'";
  Script +=
      "); COMP_CWORD=" + std::to_string(Words.size()) + "; _snapstamp; printf '%s\\n' \"${COMPREPLY[@]}\"";
  const runner::TRunResult R =
      runner::RunProgram("/bin/bash", {"-c", Script}, std::filesystem::temp_directory_path());
  EXPECT_EQ(R.Err, "");
  return R.Out;
}
#endif

TEST(Completion, BashCompletesOptionsAndDateLists) {
#ifdef _WIN32
  GTEST_SKIP() << "no bash on Windows";
#else
  if (!std::filesystem::exists("/bin/bash"))
    GTEST_SKIP() << "no bash";
  const struct {
    std::vector<std::string> Words;
    std::string Expected;
  } Cases[] = {
      {{"--dry"}, "--dry-run\n"},
      {{"--da"}, "--date=\n"},
      {{"-k", "--orig"}, "--original\n"},
      // bash breaks words at "=": "--date=DateTimeO" arrives in three words.
      {{"--date", "=", "DateTimeO"}, "DateTimeOriginal\n"},
      {{"--date=DateTimeO"}, "--date=DateTimeOriginal\n"},
      {{"--date", "DateTimeD"}, "DateTimeDigitized\n"},
      {{"--date", "=", "DateTimeOriginal,DateTimeD"}, "DateTimeOriginal,DateTimeDigitized\n"},
      {{"--date", "=", "GPSDestLatitudeR"}, "GPSDestLatitudeRef\n"},
      {{"--", "--dry"}, "\n"},
  };
  for (const auto& C : Cases) {
    std::string Label;
    for (const std::string& W : C.Words)
      Label += W + " ";
    EXPECT_EQ(BashCompletes(C.Words), C.Expected) << Label;
  }
#endif
}

} // namespace
