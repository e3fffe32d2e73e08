// SPDX-License-Identifier: MIT
// A few threads that carry out tasks handed to them, in no set order. They
// take no signals: an interruption reaches the run's own thread, which
// decides what to do with the tasks under way.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace rtl {

class TTaskPool {
public:
  // Starts up to Threads threads; fewer, or none, when the system refuses.
  explicit TTaskPool(size_t Threads);
  // Carries out every task handed over, then ends the threads.
  ~TTaskPool();
  TTaskPool(const TTaskPool&) = delete;
  TTaskPool& operator=(const TTaskPool&) = delete;

  // Whether any thread runs: without one, Submit does the task at once.
  bool Running() const noexcept { return !Threads.empty(); }
  void Submit(std::function<void()> Task);

private:
  void Serve();

  std::mutex Lock;
  std::condition_variable Wake;
  std::deque<std::function<void()>> Tasks;
  bool Stop = false;
  std::vector<std::thread> Threads;
};

// Starts Fn on a new thread that takes none of the signals the run handles.
// Raises std::system_error when no thread can be started.
std::thread StartQuietThread(std::function<void()> Fn);

} // namespace rtl
