// SIGINT, SIGTERM and SIGHUP while a command runs end it cleanly: the
// handlers only note the signal, and the work stops at its next step, removes
// what it had begun and reports the interruption; the caller then gets the
// interrupted result, not the signal. A signal that the caller ignores stays
// ignored, and the caller's own handlers come back when the command ends.
#pragma once

#include <signal.h>

class Outcome;
class Report;

class ScopedInterruptHandling {
 public:
  ScopedInterruptHandling();
  ~ScopedInterruptHandling();
  ScopedInterruptHandling(const ScopedInterruptHandling &) = delete;
  ScopedInterruptHandling &operator=(const ScopedInterruptHandling &) = delete;

 private:
  struct sigaction previous_[3];
};

// True once one of the three signals arrived during the command.
bool WorkInterrupted();

// When the work was interrupted: reports it (once) and gives the result to
// outcome, then true, so the caller stops. Else false.
bool StopsForInterruption(Report *report, Outcome *outcome);
