// Threads started within WithSignalsBlocked take no signals (where the
// system has signals) while the starting thread keeps its own mask; and the
// engine's mutex and condition hand work between pthreads.
#include "depak/engine/system/blocked_signals.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <vector>

#include "depak/engine/threads/thread_sync.h"

#ifndef _WIN32
#include <signal.h>
#endif

namespace {

// Whether the calling thread blocks SIGINT; Windows has no masks to ask.
bool BlocksInterrupt() {
#ifdef _WIN32
  return true;
#else
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, SIGINT) == 1;
#endif
}

struct Shared {
  Mutex mutex;
  Condition ready;
  Condition done;
  int handedOut = 0;
  int finished = 0;
  bool stopping = false;
  int blocking = 0;  // threads that found SIGINT blocked
};

void *Work(void *context) {
  Shared *shared = static_cast<Shared *>(context);
  std::unique_lock<Mutex> lock(shared->mutex);
  if (BlocksInterrupt()) ++shared->blocking;
  while (true) {
    shared->ready.wait(lock, [&] { return shared->stopping || shared->handedOut > 0; });
    if (shared->handedOut == 0) return nullptr;
    --shared->handedOut;
    ++shared->finished;
    shared->done.notify_all();
  }
}

TEST(BlockedSignalsTest, ThreadsStartedWithinTakeNoSignalsAndTheConditionHandsThemWork) {
  bool callerBlockedBefore = BlocksInterrupt();
  Shared shared;
  std::vector<pthread_t> threads(3);
  bool started = true;
  WithSignalsBlocked([&] {
    for (pthread_t &thread : threads)
      started = started && pthread_create(&thread, nullptr, Work, &shared) == 0;
  });
  ASSERT_TRUE(started);
#ifndef _WIN32
  EXPECT_EQ(callerBlockedBefore, BlocksInterrupt()) << "the caller's mask is not back";
#endif
  {
    std::unique_lock<Mutex> lock(shared.mutex);
    shared.handedOut = 50;
    shared.ready.notify_all();
    shared.done.wait(lock, [&] { return shared.finished == 50; });
    shared.stopping = true;
    shared.ready.notify_all();
  }
  for (pthread_t thread : threads) pthread_join(thread, nullptr);
  EXPECT_EQ(50, shared.finished);
  EXPECT_EQ(0, shared.handedOut);
  EXPECT_EQ(3, shared.blocking);
  (void)callerBlockedBefore;
}

}  // namespace
