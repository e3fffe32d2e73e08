// SPDX-License-Identifier: MIT
// Shared by the platform listings, so every build delivers entries alike.
#pragma once

#include "FileSystem.h"

namespace rtl {

bool IsDotOrDotDot(const char* Name) noexcept;
// For a folder whose names do not fit a listing: false, with the reason.
bool ListingTooLarge(std::string* Reason);

} // namespace rtl
