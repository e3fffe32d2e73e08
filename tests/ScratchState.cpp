// SPDX-License-Identifier: MIT
#include "ScratchState.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#ifdef _WIN32
#include "rtl/win32/Win32Api.h"
#else
#include <cstdlib>
#endif

namespace apptest {

namespace fs = std::filesystem;

namespace {

// Empty until the environment's SetUp succeeds; JournalStore and the TOwnStateFolder destructor
// build on it, so both need that SetUp to have run.
fs::path Root;

void SetVariable(const char* Name, const fs::path& Value) {
#ifdef _WIN32
  ::SetEnvironmentVariableW(fs::path(Name).wstring().c_str(), Value.wstring().c_str());
#else
  ::setenv(Name, Value.c_str(), 1);
#endif
}

class TScratchState : public testing::Environment {
public:
  void SetUp() override {
    std::random_device Rd;
    // create_directory returns false for an existing name, so a taken random name is retried
    // rather than shared, up to 100 times.
    for (int Try = 0; Try < 100 && Root.empty(); ++Try) {
      const fs::path P = fs::temp_directory_path() / ("snapstamp-state-" + std::to_string(Rd()));
      if (fs::create_directory(P))
        Root = fs::canonical(P);
    }
    if (Root.empty())
      throw std::runtime_error("cannot create a scratch state folder");
    // The program trusts only a state folder of the user's alone.
    fs::create_directory(JournalStore());
    // Replaces the permissions with owner_all alone, so group and others lose all access.
    fs::permissions(JournalStore(), fs::perms::owner_all);
    // Both variables are set on every platform; the program reads whichever one its own platform
    // uses.
    SetVariable("XDG_STATE_HOME", Root);
    SetVariable("LOCALAPPDATA", Root);
  }
  void TearDown() override {
    std::error_code Ec;
    // The error_code overload keeps a failed removal from throwing at the end of the run.
    fs::remove_all(Root, Ec);
  }
};

// Registered during static initialisation, so the folder exists before the first test runs.
[[maybe_unused]] testing::Environment* const Registered =
    testing::AddGlobalTestEnvironment(new TScratchState);

} // namespace

fs::path JournalStore() { return Root / "snapstamp"; }

TOwnStateFolder::TOwnStateFolder(const fs::path& Folder) {
  SetVariable("XDG_STATE_HOME", Folder);
  SetVariable("LOCALAPPDATA", Folder);
}

TOwnStateFolder::~TOwnStateFolder() {
  // Puts back Root, not the value it replaced, so an inner TOwnStateFolder ends an outer one's
  // folder too.
  SetVariable("XDG_STATE_HOME", Root);
  SetVariable("LOCALAPPDATA", Root);
}

} // namespace apptest
