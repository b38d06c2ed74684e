/*
 * Runs start with signals blocked, then restores the calling thread's mask; threads created
 * meanwhile inherit the block.
 */
#include "depak/engine/system/blocked_signals.h"

#include <pthread.h>
#include <signal.h>

void WithSignalsBlocked(const std::function<void()> &start) {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  start();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}
