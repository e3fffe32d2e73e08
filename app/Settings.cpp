// SPDX-License-Identifier: MIT
#include "Settings.h"

#include "RunState.h"

namespace app {

void ResetSettings(const std::string& Dir) {
  Settings = TSettings{};
  Settings.StartDir = Dir;
  // What an earlier run took, planned or counted belongs to that run only.
  RunState = TRunState{};
}

} // namespace app
