// SPDX-License-Identifier: MIT
// The shell completions must not drift from the program: they offer every
// dash option and exactly the tag names "--date" accepts, and bash
// completes them.
#include "RunProgram.h"
#include "app/Options.h"
#include "exif/vxJpegInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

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
    for (const app::TOption& O : app::Options) {
      EXPECT_TRUE(HasWord(Text, "--" + std::string(O.Long))) << Script << ": --" << O.Long;
      if (O.Short != '\0') {
        EXPECT_TRUE(HasWord(Text, std::string("-") + O.Short)) << Script << ": -" << O.Short;
      }
    }
    for (const std::string& Name : app::DateTagNames)
      EXPECT_TRUE(HasWord(Text, Name)) << Script << ": " << Name;
    // Tags that hold no date are refused by "--date": none is offered.
    for (const std::string_view Name : exif::KnownTagNames())
      if (std::find(app::DateTagNames.begin(), app::DateTagNames.end(), Name) == app::DateTagNames.end()) {
        EXPECT_FALSE(HasWord(Text, std::string(Name))) << Script << ": " << Name;
      }
  }
}

#ifndef _WIN32
// What bash offers for the words of a command line, the last one being
// completed, in Dir.
std::string BashCompletes(const std::vector<std::string>& Words, const std::filesystem::path& Dir) {
  std::string Script = "source '" SNAPSTAMP_BASH_COMPLETION "'; COMP_WORDS=(snapstamp";
  for (const std::string& W : Words)
    Script += " '" + W + "'";
  Script +=
      "); COMP_CWORD=" + std::to_string(Words.size()) + "; _snapstamp; printf '%s\\n' \"${COMPREPLY[@]}\"";
  const runner::TRunResult R = runner::RunProgram("/bin/bash", {"-c", Script}, Dir);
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
  // A folder with one subfolder and a file of a like name.
  namespace fs = std::filesystem;
  const fs::path Dir = fs::temp_directory_path() / ("snapstamp-completion-" + std::to_string(::getpid()));
  fs::create_directories(Dir / "photos");
  std::ofstream(Dir / "photo.jpg").put('x');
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
      {{"--date", "=", "GPSDestLatitudeR"}, "\n"},
      // Folders only after "-C".
      {{"-C", "p"}, "photos\n"},
      {{"--directory", "=", "p"}, "photos\n"},
      {{"--directory=p"}, "--directory=photos\n"},
      {{"--", "--dry"}, "\n"},
  };
  for (const auto& C : Cases) {
    std::string Label;
    for (const std::string& W : C.Words)
      Label += W + " ";
    EXPECT_EQ(BashCompletes(C.Words, Dir), C.Expected) << Label;
  }
  fs::remove_all(Dir);
#endif
}

} // namespace
