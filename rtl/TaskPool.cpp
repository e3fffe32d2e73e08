// SPDX-License-Identifier: MIT
#include "TaskPool.h"

#include <system_error>

namespace rtl {

// If a thread cannot be started, the pool keeps those already running. With none running, Submit
// runs each task in the caller.
TTaskPool::TTaskPool(size_t Count) {
  for (size_t I = 0; I < Count; ++I) {
    try {
      Threads.push_back(StartQuietThread([this] { Serve(); }));
    } catch (const std::system_error&) {
      break; // the threads started so far serve
    }
  }
}

TTaskPool::~TTaskPool() {
  {
    // Stop is set under the lock, so a worker between its check and its wait cannot miss the
    // notify.
    const std::lock_guard<std::mutex> Hold(Lock);
    Stop = true;
  }
  Wake.notify_all();
  for (std::thread& T : Threads)
    T.join();
}

void TTaskPool::Submit(std::function<void()> Task) {
  if (Threads.empty()) {
    Task();
    return;
  }
  {
    const std::lock_guard<std::mutex> Hold(Lock);
    Tasks.push_back(std::move(Task));
  }
  Wake.notify_one();
}

void TTaskPool::Serve() {
  std::unique_lock<std::mutex> Hold(Lock);
  for (;;) {
    Wake.wait(Hold, [this] { return Stop || !Tasks.empty(); });
    // A worker returns only when the queue is empty, so tasks already queued still run before the
    // destructor's joins finish.
    if (Tasks.empty())
      return; // stopped, and nothing is left to do
    std::function<void()> Task = std::move(Tasks.front());
    Tasks.pop_front();
    // The lock is released while a task runs, so other workers and Submit proceed meanwhile.
    Hold.unlock();
    Task();
    Hold.lock();
  }
}

} // namespace rtl
