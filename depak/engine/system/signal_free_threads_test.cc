// The engine's own threads and their mutex and condition: every thread runs
// the work, Join waits for them all, and a condition wakes a waiting thread.
#include "depak/engine/signal_free_threads.h"

#include <gtest/gtest.h>

#include "depak/engine/thread_sync.h"

namespace {

TEST(SignalFreeThreadsTest, EachThreadRunsTheWorkAndJoinWaitsForAll) {
  Mutex mutex;
  int runs = 0;
  SignalFreeThreads threads;
  threads.Start(4, [&] {
    std::lock_guard<Mutex> lock(mutex);
    ++runs;
  });
  threads.Join();
  EXPECT_EQ(4, runs);
  threads.Join();  // a second wait has nothing left to wait for
}

TEST(SignalFreeThreadsTest, AConditionHandsWorkToWaitingThreadsAndBack) {
  Mutex mutex;
  Condition ready;
  Condition done;
  int handedOut = 0;
  int finished = 0;
  bool stopping = false;
  {
    SignalFreeThreads threads;
    threads.Start(3, [&] {
      std::unique_lock<Mutex> lock(mutex);
      while (true) {
        ready.wait(lock, [&] { return stopping || handedOut > 0; });
        if (handedOut == 0) return;
        --handedOut;
        ++finished;
        done.notify_all();
      }
    });
    std::unique_lock<Mutex> lock(mutex);
    handedOut = 50;
    ready.notify_all();
    done.wait(lock, [&] { return finished == 50; });
    stopping = true;
    ready.notify_all();
  }  // the threads end here, once stopping is seen
  EXPECT_EQ(50, finished);
  EXPECT_EQ(0, handedOut);
}

}  // namespace
