// SPDX-License-Identifier: MIT
// The program's text is UTF-8; the wide Win32 calls take UTF-16. A name on
// disk may hold a lone surrogate, which the system's conversions replace;
// here it travels as its three-byte form, so that every name the file
// system holds comes back unchanged. Bytes that are no UTF-8 become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

std::wstring WideText(std::string_view Text);
std::string Utf8Text(std::wstring_view Text);

} // namespace rtl
