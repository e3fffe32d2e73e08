// SPDX-License-Identifier: MIT
// Every file in tests/regressions/ is a fuzzer finding or a hand-built
// hostile input (loops, deep nesting, huge counts, offsets at the 32-bit
// limits). Each has its outcome pinned beside it in NAME.expected: the
// result or the error raised, then the lines the list received. Lines are
// shown cut at 160 characters; a digest over the whole lines pins the rest.
// SNAPSTAMP_UPDATE_EXPECTED=1 rewrites the files from what the reader does
// now: review the difference before committing it.
#include "exif/vxJpegInfo.h"
#include "rtl/Exceptions.h"
#include "rtl/StringList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace exif {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view ExpectedSuffix = ".expected";
constexpr size_t ShownWidth = 160;

bool IsInput(const fs::directory_entry& Entry) {
  const std::string Name = Entry.path().filename().string();
  return Entry.is_regular_file() && Entry.path().extension() != ExpectedSuffix && Name != ".keep" &&
         Name.rfind("README", 0) != 0;
}

std::vector<fs::path> RegressionFiles() {
  std::vector<fs::path> Files;
  for (const auto& Entry : fs::directory_iterator(SNAPSTAMP_REGRESSIONS_DIR))
    if (IsInput(Entry))
      Files.push_back(Entry.path());
  std::sort(Files.begin(), Files.end());
  return Files;
}

// FNV-1a over the lines, each followed by a newline.
uint64_t Digest(const rtl::TStringList& List) {
  uint64_t H = 0xCBF29CE484222325u;
  const auto Add = [&H](char C) { H = (H ^ static_cast<uint8_t>(C)) * 0x100000001B3u; };
  for (const std::string_view Line : List) {
    for (const char C : Line)
      Add(C);
    Add('\n');
  }
  return H;
}

// The lowest free descriptor: it moves when a read leaves its file open.
// (The Windows build checks its handles in WindowsRulesTest.)
int LowestFreeDescriptor() {
#ifndef _WIN32
  const int Fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ::close(Fd);
  return Fd;
#else
  return 0;
#endif
}

// The outcome of reading Path, in the form of the .expected files.
std::string Outcome(const fs::path& Path) {
  rtl::TStringList List;
  std::ostringstream Out;
  const int FreeBefore = LowestFreeDescriptor();
  try {
    const bool Result = ReadExifInfo(Path.string(), List);
    Out << "result: " << (Result ? "true" : "false") << '\n';
  } catch (const rtl::EFOpenError& E) {
    ADD_FAILURE() << "the file exists and must open: " << E.GetMessage();
  } catch (const rtl::Exception& E) {
    Out << "error: " << E.GetMessage() << '\n';
  }
  EXPECT_EQ(LowestFreeDescriptor(), FreeBefore) << "the read left its file open";
  char Hex[17] = {};
  std::snprintf(Hex, sizeof Hex, "%016llx", static_cast<unsigned long long>(Digest(List)));
  Out << "lines: " << List.Count() << ", digest " << Hex << '\n';
  for (const std::string_view Line : List) {
    EXPECT_NE(Line.find('='), std::string::npos) << Line;
    Out << Line.substr(0, ShownWidth)
        << (Line.size() > ShownWidth ? " [" + std::to_string(Line.size()) + "]" : "") << '\n';
  }
  return Out.str();
}

std::string ReadText(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

class RegressionTest : public testing::TestWithParam<fs::path> {};

TEST(RegressionFilesTest, DirectoryHoldsInputs) { EXPECT_FALSE(RegressionFiles().empty()); }

TEST_P(RegressionTest, OutcomeIsThePinnedOne) {
  const fs::path Expected = GetParam().string() + std::string(ExpectedSuffix);
  const std::string Got = Outcome(GetParam());
  const char* Update = std::getenv("SNAPSTAMP_UPDATE_EXPECTED");
  if (Update != nullptr && std::string(Update) == "1") {
    std::ofstream(Expected, std::ios::binary) << Got;
    return;
  }
  ASSERT_TRUE(fs::exists(Expected)) << "no expected outcome: " << Expected.filename()
                                    << " (SNAPSTAMP_UPDATE_EXPECTED=1 writes it)";
  EXPECT_EQ(Got, ReadText(Expected));
}

std::string TestName(const testing::TestParamInfo<fs::path>& Info) {
  std::string Name = Info.param.stem().string();
  for (char& C : Name)
    if (std::isalnum(static_cast<unsigned char>(C)) == 0)
      C = '_';
  return Name;
}

INSTANTIATE_TEST_SUITE_P(Files, RegressionTest, testing::ValuesIn(RegressionFiles()), TestName);

} // namespace
} // namespace exif
