/*
 * Turns termination signals into a noted interruption while an InterruptSources object is alive.
 * CatchInterruptSources saves the earlier actions and installs the handler;
 * ReleaseInterruptSources puts them back and deletes the object, so each catch needs one release.
 */
#include "depak/engine/system/interrupt_sources.h"

#include <signal.h>

#include <new>

#include "depak/engine/interruption.h"

namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
const size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];

void NoteSignal(int) { NoteInterruption(kInterruptedBySystem); }

}  // namespace

struct InterruptSources {
  struct sigaction previous[kSignalCount];
};

InterruptSources *CatchInterruptSources() {
  InterruptSources *sources = new InterruptSources();
  struct sigaction noting = {};
  noting.sa_handler = NoteSignal;
  sigemptyset(&noting.sa_mask);
  // No SA_RESTART: a wait in a system call ends, so the work notices at once.
  for (size_t i = 0; i < kSignalCount; ++i) {
    sigaction(kSignals[i], nullptr, &sources->previous[i]);
    // A signal that was already ignored stays ignored, so a program started under nohup still
    // survives SIGHUP.
    if (sources->previous[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &noting, nullptr);
  }
  return sources;
}

void ReleaseInterruptSources(InterruptSources *previous) {
  if (!previous) return;
  for (size_t i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &previous->previous[i], nullptr);
  delete previous;
}
