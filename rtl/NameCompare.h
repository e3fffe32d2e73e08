// SPDX-License-Identifier: MIT
// How the platform compares tag names for lookups: A-Z folded to a-z on
// POSIX, the user locale's case-insensitive comparison on Windows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rtl {

// Compares two list names as the platform compares them for lookups.
bool SameName(std::string_view A, std::string_view B) noexcept;
// A key such that SameName(A, B) exactly when FoldName(A) == FoldName(B).
std::string FoldName(std::string_view Name);
// A hash that is equal for names SameName finds equal.
size_t NameHash(std::string_view Name);

} // namespace rtl
