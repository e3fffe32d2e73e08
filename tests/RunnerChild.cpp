// SPDX-License-Identifier: MIT
// A stand-in child for the runner's own tests: prints its working directory
// and each argument in brackets, writes "err" to standard error, and exits
// with the status given first, or waits for the runner to kill it when that
// is "hang". It reads its arguments as snapstamp does.
#include "rtl/Arguments.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  const std::vector<std::string> Args = rtl::ProgramArguments(argc, argv);
  std::printf("%s\n", std::filesystem::current_path().string().c_str());
  for (size_t I = 1; I < Args.size(); ++I)
    std::printf("[%s]\n", Args[I].c_str());
  std::fflush(stdout);
  std::fputs("err\n", stderr);
  if (!Args.empty() && Args[0] == "hang")
    std::this_thread::sleep_for(std::chrono::seconds(30));
  return Args.empty() ? 0 : std::atoi(Args[0].c_str());
}
