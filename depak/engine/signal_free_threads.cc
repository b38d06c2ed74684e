#include "depak/engine/signal_free_threads.h"

#include <pthread.h>
#include <signal.h>

#include <exception>

int StartSignalFreeThreads(int count, const std::function<void()> &work,
                           std::vector<std::thread> *threads) {
  // A thread inherits the mask of the one that starts it.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  int started = 0;
  try {
    for (; started < count; ++started) threads->emplace_back(work);
  } catch (const std::exception &) {
    // No more threads (or no room to hold them): the ones started do the work.
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return started;
}
