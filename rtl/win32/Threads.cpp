// SPDX-License-Identifier: MIT
#include "../TaskPool.h"

namespace rtl {

// Console events reach a thread of their own, never these.
std::thread StartQuietThread(std::function<void()> Fn) { return std::thread(std::move(Fn)); }

} // namespace rtl
