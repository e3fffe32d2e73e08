// SPDX-License-Identifier: MIT
// Writes the fuzzer's hand-made seeds into a directory, from the same
// builders the tests use: usage: make_fuzz_seeds DIRECTORY
#include "ExifFixture.h"
#include "VideoFixture.h"

#include <cstdio>
#include <exception>
#include <filesystem>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds DIRECTORY\n");
    return 2;
  }
  try {
    const std::filesystem::path Dir = argv[1];
    std::filesystem::create_directories(Dir);
    for (const auto& [Name, Bytes] : fixture::FuzzSeeds())
      fixture::WriteBytes(Dir / Name, Bytes);
    for (const auto& [Name, Bytes] : fixture::VideoSeeds())
      fixture::WriteBytes(Dir / Name, Bytes);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", E.what());
    return 1;
  }
  return 0;
}
