// SPDX-License-Identifier: MIT
// A Win32 handle closed on every path out of a scope.
#pragma once

#include "Win32Api.h"

#include <utility>

namespace rtl::win32 {

class THandle {
public:
  explicit THandle(HANDLE AH) noexcept : H(AH) {}
  ~THandle() {
    if (Valid())
      ::CloseHandle(H);
  }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  bool Valid() const noexcept { return H != INVALID_HANDLE_VALUE && H != nullptr; }
  HANDLE Get() const noexcept { return H; }
  // Hands the handle on; the object closes nothing any more.
  HANDLE Release() noexcept { return std::exchange(H, INVALID_HANDLE_VALUE); }

private:
  HANDLE H;
};

} // namespace rtl::win32
