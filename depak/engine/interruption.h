// A request to stop while a command runs ends it cleanly: the system's own
// requests (system/interrupt_sources.h: signals, console events) and
// DepakEngineRequestStop only note it, and the work stops at its next step,
// removes what it had begun and reports the interruption; the caller then
// gets the interrupted result, not the signal. A signal that the caller
// ignores stays ignored, and the caller's own handlers come back when the
// command ends.
#pragma once

class Outcome;
class Report;
struct InterruptSources;

class ScopedInterruptHandling {
 public:
  ScopedInterruptHandling();
  ~ScopedInterruptHandling();
  ScopedInterruptHandling(const ScopedInterruptHandling &) = delete;
  ScopedInterruptHandling &operator=(const ScopedInterruptHandling &) = delete;

 private:
  InterruptSources *previous_;
};

// Who asked the work to stop.
enum InterruptCause { kNotInterrupted = 0, kInterruptedBySystem = 1, kInterruptedOnRequest = 2 };

// Notes a request to stop; safe in a signal handler and from any thread.
void NoteInterruption(InterruptCause cause);

// True once a request to stop arrived during the command.
bool WorkInterrupted();

// When the work was interrupted: reports it (once) and gives the result to
// outcome, then true, so the caller stops. Else false.
bool StopsForInterruption(Report *report, Outcome *outcome);
