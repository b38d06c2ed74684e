/*
 * A handler notes the latest of three signals and sends it on while a worker pid is set. The state
 * is global, so one forwarding can be active at a time. EndSignalForwarding needs the handlers
 * that BeginSignalForwarding saved.
 */
#include "depak/library/posix/worker_signals.h"

namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
const int kSignalCount = sizeof kSignals / sizeof kSignals[0];

volatile sig_atomic_t g_noted = 0;
volatile sig_atomic_t g_workerPid = 0;

void NoteAndForward(int signal) {
  g_noted = signal;
  if (g_workerPid > 0) kill(static_cast<pid_t>(g_workerPid), signal);
}

}  // namespace

void BeginSignalForwarding(SignalForwarding *forwarding) {
  g_noted = 0;
  g_workerPid = 0;
  struct sigaction forward = {};
  forward.sa_handler = NoteAndForward;
  sigemptyset(&forward.sa_mask);
  // No SA_RESTART: the wait for the worker wakes at once.
  for (int i = 0; i < kSignalCount; ++i) {
    sigaction(kSignals[i], nullptr, &forwarding->previous[i]);
    if (forwarding->previous[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &forward, nullptr);
  }
}

void ForwardSignalsTo(pid_t worker) {
  g_workerPid = worker;
  // The pid is stored first: a signal landing between the two lines is then sent by the handler,
  // perhaps twice, but not lost.
  if (g_noted != 0) kill(worker, g_noted);
}

void StopForwarding(void) { g_workerPid = 0; }

void EndSignalForwarding(const SignalForwarding *forwarding) {
  g_workerPid = 0;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &forwarding->previous[i], nullptr);
}

int ForwardedSignal(void) { return g_noted; }
