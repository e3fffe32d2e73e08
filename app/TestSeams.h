// SPDX-License-Identifier: MIT
// The one door tests have into the program: a test build of the program
// changes these before its run; the program itself never does.
#pragma once

#include <chrono>
#include <cstdint>

namespace app::seam {

// How long a run works before it shows its progress on a terminal, and how
// long at least between two redraws (at most ten a second).
inline std::chrono::milliseconds ProgressAfter{500};
inline std::chrono::milliseconds ProgressRedrawEvery{100};

// Renames slow enough to cross a network, in a row, before a run's shots
// overlap; 0 overlaps them from the first shot on.
inline uint32_t OverlapAfter = 4;

} // namespace app::seam
