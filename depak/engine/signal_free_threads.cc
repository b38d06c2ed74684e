#include "depak/engine/signal_free_threads.h"

#include <pthread.h>
#include <signal.h>

void StartSignalFreeThreads(int count, const std::function<void()> &work,
                            std::vector<std::thread> *threads) {
  // A thread inherits the mask of the one that starts it.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  for (int i = 0; i < count; ++i) threads->emplace_back(work);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}
