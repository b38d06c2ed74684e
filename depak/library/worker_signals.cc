/*
 * Passes SIGINT, SIGTERM and SIGHUP on to a worker process and remembers the last one received. A
 * signal that comes before the worker's pid is known is noted, then sent by ForwardSignalsTo. The
 * state is global, so only one forwarding can be active at a time.
 */
#include "depak/library/worker_signals.h"

namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
const int kSignalCount = sizeof kSignals / sizeof kSignals[0];

volatile sig_atomic_t noted = 0;
volatile sig_atomic_t workerPid = 0;

void NoteAndForward(int signal) {
  noted = signal;
  if (workerPid > 0) kill(static_cast<pid_t>(workerPid), signal);
}

}  // namespace

void BeginSignalForwarding(SignalForwarding *forwarding) {
  noted = 0;
  workerPid = 0;
  struct sigaction forward = {};
  forward.sa_handler = NoteAndForward;
  sigemptyset(&forward.sa_mask);
  // No SA_RESTART: the wait for the worker wakes at once.
  for (int i = 0; i < kSignalCount; ++i) {
    sigaction(kSignals[i], nullptr, &forwarding->previous[i]);
    // A signal that the process ignored, as under nohup, stays ignored.
    if (forwarding->previous[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &forward, nullptr);
  }
}

void ForwardSignalsTo(pid_t worker) {
  // Stored before noted is read: a signal between the two lines is sent twice rather than lost.
  workerPid = worker;
  if (noted != 0) kill(worker, noted);
}

void StopForwarding(void) { workerPid = 0; }

void EndSignalForwarding(const SignalForwarding *forwarding) {
  workerPid = 0;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &forwarding->previous[i], nullptr);
}

int ForwardedSignal(void) { return noted; }
