// SPDX-License-Identifier: MIT
#include "ErrorText.h"
#include "Utf8.h"
#include "Win32Api.h"

#include <iterator>

namespace rtl {

std::string ErrorText(uint32_t Error) {
  wchar_t Buf[512] = {};
  // Language 0 lets the system choose. FormatMessageW returns 0 on failure, which leaves Text
  // empty.
  const DWORD N = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, Error,
                                   0, Buf, static_cast<DWORD>(std::size(Buf)), nullptr);
  std::string Text = Utf8Text(std::wstring_view(Buf, N));
  while (!Text.empty() &&
         (Text.back() == '\r' || Text.back() == '\n' || Text.back() == ' ' || Text.back() == '.'))
    Text.pop_back();
  // An unknown code 1234 thus reads as "System error 1234".
  return Text.empty() ? "System error " + std::to_string(Error) : Text;
}

} // namespace rtl
