/*
 * Runs one shared work function in several pthreads, created while signals are blocked because a
 * new thread inherits its creator's signal mask, and joins them.
 */
#include "depak/engine/threads/signal_free_threads.h"

#include <new>

#include "depak/engine/system/blocked_signals.h"

SignalFreeThreads::~SignalFreeThreads() { Join(); }

void *SignalFreeThreads::Run(void *threads) {
  static_cast<SignalFreeThreads *>(threads)->work_();
  return nullptr;
}

void SignalFreeThreads::Start(int count, std::function<void()> work) {
  work_ = std::move(work);
  // Room is made before any thread exists, so push_back cannot throw and lose one that must be
  // joined.
  threads_.reserve(static_cast<size_t>(count > 0 ? count : 0));
  WithSignalsBlocked([&] {
    for (int i = 0; i < count; ++i) {
      pthread_t thread;
      if (pthread_create(&thread, nullptr, Run, this) != 0) break;
      threads_.push_back(thread);
    }
  });
  if (count > 0 && threads_.empty()) throw std::bad_alloc();
}

void SignalFreeThreads::Join() {
  for (pthread_t thread : threads_) pthread_join(thread, nullptr);
  threads_.clear();
}
