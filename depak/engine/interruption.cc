#include "depak/engine/interruption.h"

#include "depak/engine/outcome.h"
#include "depak/engine/report.h"
#include "depak/result_codes.h"

namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t g_interruptingSignal = 0;

void NoteSignal(int signal) { g_interruptingSignal = signal; }

}  // namespace

ScopedInterruptHandling::ScopedInterruptHandling() {
  g_interruptingSignal = 0;
  struct sigaction noting = {};
  noting.sa_handler = NoteSignal;
  sigemptyset(&noting.sa_mask);
  // No SA_RESTART: a wait in a system call ends, so the work notices at once.
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    sigaction(kSignals[i], nullptr, &previous_[i]);
    if (previous_[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &noting, nullptr);
  }
}

ScopedInterruptHandling::~ScopedInterruptHandling() {
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i)
    sigaction(kSignals[i], &previous_[i], nullptr);
}

bool WorkInterrupted() { return g_interruptingSignal != 0; }

bool StopsForInterruption(Report *report, Outcome *outcome) {
  if (!WorkInterrupted()) return false;
  if (outcome->result() != kDepakInterrupted) {
    ReportFailure(report, outcome, kDepakInterrupted,
                  "interrupted by a signal; the work was stopped and undone");
  }
  return true;
}
