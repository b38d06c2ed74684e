// Threads of the engine's own (compression, checks) take no signals: the
// command's handlers (interruption.h) run in the thread that called the
// engine, as they would without threads. They are pthreads on every system
// (winpthreads on Windows, whose compiler has no std::thread).
#pragma once

#include <pthread.h>

#include <functional>
#include <vector>

class SignalFreeThreads {
 public:
  SignalFreeThreads() = default;
  ~SignalFreeThreads();  // waits for the threads
  SignalFreeThreads(const SignalFreeThreads &) = delete;
  SignalFreeThreads &operator=(const SignalFreeThreads &) = delete;

  // Starts count threads (at most once) that each run work. When the system
  // refuses a thread the rest run without it; when it refuses the first,
  // throws std::bad_alloc, as it is out of room for threads.
  void Start(int count, std::function<void()> work);

  // Waits until every thread has ended.
  void Join();

 private:
  static void *Run(void *threads);

  std::function<void()> work_;
  std::vector<pthread_t> threads_;
};
