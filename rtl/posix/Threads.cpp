// SPDX-License-Identifier: MIT
#include "../TaskPool.h"

#include <pthread.h>
#include <signal.h>

namespace rtl {

// The new thread inherits the mask in force when it starts.
std::thread StartQuietThread(std::function<void()> Fn) {
  sigset_t All;
  sigset_t Old;
  ::sigfillset(&All);
  ::pthread_sigmask(SIG_SETMASK, &All, &Old);
  struct TRestore {
    const sigset_t& Mask;
    ~TRestore() { ::pthread_sigmask(SIG_SETMASK, &Mask, nullptr); }
  } Restore{Old};
  return std::thread(std::move(Fn));
}

} // namespace rtl
