/*
 * Keeps one process-wide flag that asks the running command to stop. ScopedInterruptHandling
 * clears it and catches the system's requests, NoteInterruption sets it, and the work polls it.
 */
#include "depak/engine/interruption.h"

#include <atomic>

#include "depak/engine/report/outcome.h"
#include "depak/engine/report/report.h"
#include "depak/engine/system/interrupt_sources.h"
#include "depak/result_codes.h"

namespace {

// Lock-free, so a signal handler may set it as well as another thread.
std::atomic<int> g_interruption{kNotInterrupted};
static_assert(std::atomic<int>::is_always_lock_free, "the flag is set in signal handlers");

}  // namespace

ScopedInterruptHandling::ScopedInterruptHandling() {
  // Cleared before the sources are caught; the other way round, a signal that came in between
  // would be lost.
  g_interruption = kNotInterrupted;
  previous_ = CatchInterruptSources();
}

ScopedInterruptHandling::~ScopedInterruptHandling() { ReleaseInterruptSources(previous_); }

void NoteInterruption(InterruptCause cause) { g_interruption = cause; }

bool WorkInterrupted() { return g_interruption != kNotInterrupted; }

bool StopsForInterruption(Report *report, Outcome *outcome) {
  // Read once, so the test and the message go by the same cause.
  int cause = g_interruption;
  if (cause == kNotInterrupted) return false;
  // An outcome that already has this result is not reported again, but the caller is still told to
  // stop.
  if (outcome->result() != kDepakInterrupted) {
    ReportFailure(report, outcome, kDepakInterrupted,
                  cause == kInterruptedOnRequest
                      ? "interrupted on request; the work was stopped and undone"
                      : "interrupted by a signal; the work was stopped and undone");
  }
  return true;
}
