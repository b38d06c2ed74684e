// While the worker runs, SIGINT, SIGTERM and SIGHUP must not end the
// caller's process (a terminal's Ctrl-C reaches the whole foreground group):
// the library notes them and passes them on to the worker, which stops its
// work cleanly, and the caller gets the interrupted result. A signal that
// the caller ignores stays ignored (the worker inherits that), and the
// caller's own handlers come back when the work ends.
#pragma once

#include <signal.h>
#include <sys/types.h>

struct SignalForwarding {
  struct sigaction previous[3];
};

void BeginSignalForwarding(SignalForwarding *forwarding);
// From now on, signals noted go on to worker (one noted before goes now).
void ForwardSignalsTo(pid_t worker);
// Signals are only noted again: before the worker is reaped, whose pid may
// then name another process.
void StopForwarding(void);
void EndSignalForwarding(const SignalForwarding *forwarding);

// The last of the three signals noted since BeginSignalForwarding, else 0.
int ForwardedSignal(void);
