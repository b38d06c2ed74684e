#include "depak/engine/system/interrupt_sources.h"

#include <windows.h>

#include <atomic>

#include "depak/engine/interruption.h"

namespace {

// How long closing the console waits for the work to stop; the system ends
// the process after its own 5 seconds anyway.
const int kCloseWaitSteps = 450;
const DWORD kCloseWaitStepMs = 10;

std::atomic<bool> g_catching{false};

BOOL WINAPI NoteConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      NoteInterruption(kInterruptedBySystem);
      return TRUE;
    case CTRL_CLOSE_EVENT:
      // The process ends when this returns: give the work its time to undo.
      NoteInterruption(kInterruptedBySystem);
      for (int step = 0; step < kCloseWaitSteps && g_catching; ++step) Sleep(kCloseWaitStepMs);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// Handlers run last-added first and ours answers the events, so the
// caller's own handlers are back in charge once it is removed. Ctrl-C that
// the caller ignores never reaches a handler.
InterruptSources *CatchInterruptSources() {
  g_catching = true;
  SetConsoleCtrlHandler(NoteConsoleEvent, TRUE);
  return nullptr;
}

void ReleaseInterruptSources(InterruptSources *) {
  SetConsoleCtrlHandler(NoteConsoleEvent, FALSE);
  g_catching = false;
}
