/*
 * Shows the progress of archive work in a dialog on a thread of its own, so that it keeps
 * responding while the caller's thread works. ProgressWindowUpdate stores the latest state under
 * the lock, and a timer in the window's thread picks it up and draws it; states between two ticks
 * are overwritten unseen. Cancel calls requestStop from the window's thread and leaves the window
 * open until ProgressWindowFinish. Start must come first, and Finish after the last update, since
 * it deletes the lock.
 */
#include "depak/library/windows/progress_window.h"

#include <commctrl.h>
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "depak/library/windows/interactive_desktop.h"
#include "depak/library/windows/own_module.h"
#include "depak/library/windows/window_resources.h"

namespace {

// Posted by the working thread, since a window can be destroyed only by the thread that made it.
const UINT kFinishMessage = WM_APP + 1;  // the work is over
const UINT_PTR kRefreshTimer = 1;

// name as UTF-16 in units; a name too long for them keeps its end, after an
// ellipsis. Bytes that are not UTF-8 show as U+FFFD.
void WideName(const char *name, wchar_t *units, int unitCount) {
  if (MultiByteToWideChar(CP_UTF8, 0, name, -1, units, unitCount) > 0) return;
  // Each unit takes at least one byte, so this many bytes always fit.
  size_t keep = static_cast<size_t>(unitCount) - 2;
  units[0] = L'\0';
  if (strlen(name) <= keep) return;
  // With unitCount 10, keep is 8: the last 8 bytes give at most 8 units, which with the ellipsis
  // and the NUL fill the 10.
  const char *tail = name + strlen(name) - keep;
  while ((*tail & 0xC0) == 0x80) ++tail;  // start at a character
  // The ellipsis is set after the tail has converted; until then units[0] is the NUL that makes a
  // failure an empty text.
  if (MultiByteToWideChar(CP_UTF8, 0, tail, -1, units + 1, unitCount - 1) > 0) units[0] = L'\u2026';
}

// Megabytes of 1000 * 1000 bytes, as the terminal's bar counts them.
double Megabytes(uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }

void CountsText(const ProgressWindowState &state, wchar_t *units, int unitCount) {
  char text[128];
  if (state.entriesTotal != 0 && state.bytesTotal != 0) {
    snprintf(text, sizeof text, "%" PRIu64 " of %" PRIu64 " entries, %.1f of %.1f MB",
             state.entriesDone, state.entriesTotal, Megabytes(state.bytesDone),
             Megabytes(state.bytesTotal));
  } else {
    snprintf(text, sizeof text, "%" PRIu64 " entries, %.1f MB", state.entriesDone,
             Megabytes(state.bytesDone));
  }
  MultiByteToWideChar(CP_UTF8, 0, text, -1, units, unitCount);
}

// The bar follows the bytes when their total is known, else the entries.
int BarPosition(const ProgressWindowState &state) {
  uint64_t done = state.bytesTotal != 0 ? state.bytesDone : state.entriesDone;
  uint64_t total = state.bytesTotal != 0 ? state.bytesTotal : state.entriesTotal;
  if (total == 0) return 0;
  double share = static_cast<double>(done) / static_cast<double>(total);
  // 30 of 120 bytes is a share of 0.25, a quarter of the steps; counts beyond the total stay at
  // the full bar.
  return share >= 1 ? DEPAK_PROGRESS_STEPS : static_cast<int>(share * DEPAK_PROGRESS_STEPS);
}

// Shows the window, and the latest state when it changed.
void Refresh(HWND dialog, ProgressWindow *window) {
  // The first timer tick brings the window up, so work that ends sooner shows none.
  if (!IsWindowVisible(dialog)) ShowWindow(dialog, SW_SHOWNORMAL);
  ProgressWindowState state;
  // The state is copied out and drawn after the lock is released, so drawing does not hold up the
  // work. Clearing fresh under the same lock keeps an update that comes later marked for the next
  // tick.
  EnterCriticalSection(&window->lock);
  bool fresh = window->fresh;
  if (fresh) state = window->latest;
  window->fresh = false;
  LeaveCriticalSection(&window->lock);
  if (!fresh) return;
  wchar_t counts[128];
  CountsText(state, counts, ARRAYSIZE(counts));
  SetDlgItemTextW(dialog, DEPAK_PROGRESS_NAME, state.name);
  SetDlgItemTextW(dialog, DEPAK_PROGRESS_COUNTS, counts);
  SendDlgItemMessageW(dialog, DEPAK_PROGRESS_BAR, PBM_SETPOS, BarPosition(state), 0);
}

// Cancel (the button, Esc or the close box) asks the work to stop, once.
void Cancel(HWND dialog, ProgressWindow *window) {
  if (window->stopping) return;
  window->stopping = true;
  SetDlgItemTextW(dialog, DEPAK_PROGRESS_STATE, L"stopping\u2026");
  EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
  window->requestStop();
}

INT_PTR CALLBACK ProgressProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  ProgressWindow *window = reinterpret_cast<ProgressWindow *>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      window = reinterpret_cast<ProgressWindow *>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      SendDlgItemMessageW(dialog, DEPAK_PROGRESS_BAR, PBM_SETRANGE32, 0, DEPAK_PROGRESS_STEPS);
      SetTimer(dialog, kRefreshTimer, window->intervalMs, nullptr);
      return TRUE;
    case WM_TIMER:
      if (wParam != kRefreshTimer) return FALSE;
      Refresh(dialog, window);
      return TRUE;
    case kFinishMessage:
      // DestroyWindow sends WM_DESTROY, whose quit message ends the loop in WindowThread.
      DestroyWindow(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) != IDCANCEL) return FALSE;
      Cancel(dialog, window);
      return TRUE;
    case WM_DESTROY:
      PostQuitMessage(0);
      return TRUE;
    default:
      return FALSE;
  }
}

// Lets ProgressWindowStart go on once window->window is made, or null.
struct ThreadStart {
  ProgressWindow *window;
  HANDLE made;
};

DWORD WINAPI WindowThread(void *context) {
  ThreadStart *start = static_cast<ThreadStart *>(context);
  ProgressWindow *window = start->window;
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  // Hidden until the first refresh; null on a desktop without a display.
  HWND dialog = CreateDialogParamW(OwnModule(), MAKEINTRESOURCEW(DEPAK_PROGRESS_DIALOG), nullptr,
                                   ProgressProc, reinterpret_cast<LPARAM>(window));
  window->window = dialog;
  // start lies on the stack of ProgressWindowStart, which may return after this event, so the
  // thread uses window and not start from here on. The handle is stored first because the starter
  // reads it as soon as it wakes.
  SetEvent(start->made);
  if (dialog == nullptr) return 0;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Handles the dialog's keys, such as Tab and Esc, which a modeless dialog gets from its own
    // loop.
    if (IsDialogMessageW(dialog, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

}  // namespace

bool ProgressWindowStart(ProgressWindow *window, uint16_t intervalMs, void (*requestStop)(void)) {
  // Zeroed before the first early return, so that a window that failed to start has a null thread,
  // on which Update and Finish do nothing.
  memset(window, 0, sizeof *window);
  window->requestStop = requestStop;
  window->intervalMs = intervalMs;
  if (!HasInteractiveDesktop()) return false;
  ThreadStart start = {window, CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  if (start.made == nullptr) return false;
  InitializeCriticalSection(&window->lock);
  window->thread = CreateThread(nullptr, 0, WindowThread, &start, 0, nullptr);
  if (window->thread != nullptr) {
    // Waiting for the thread too keeps this from hanging if it ends before setting the event.
    HANDLE awaited[] = {start.made, window->thread};
    WaitForMultipleObjects(ARRAYSIZE(awaited), awaited, FALSE, INFINITE);
  }
  CloseHandle(start.made);
  // No dialog was made: the thread is on its way out and is awaited before its lock goes.
  if (window->thread != nullptr && window->window == nullptr) {
    WaitForSingleObject(window->thread, INFINITE);
    CloseHandle(window->thread);
    window->thread = nullptr;
  }
  if (window->thread == nullptr) {
    DeleteCriticalSection(&window->lock);
    return false;
  }
  return true;
}

void ProgressWindowUpdate(void *context, uint64_t entriesDone, uint64_t entriesTotal,
                          uint64_t bytesDone, uint64_t bytesTotal, const char *name) {
  ProgressWindow *window = static_cast<ProgressWindow *>(context);
  if (window->thread == nullptr) return;
  EnterCriticalSection(&window->lock);
  window->latest.entriesDone = entriesDone;
  window->latest.entriesTotal = entriesTotal;
  window->latest.bytesDone = bytesDone;
  window->latest.bytesTotal = bytesTotal;
  WideName(name, window->latest.name, kProgressNameUnits);
  window->fresh = true;
  LeaveCriticalSection(&window->lock);
}

void ProgressWindowFinish(ProgressWindow *window) {
  if (window->thread == nullptr) return;
  PostMessageW(window->window, kFinishMessage, 0, 0);
  // The thread takes the lock in Refresh, so it must have ended before the lock is deleted.
  WaitForSingleObject(window->thread, INFINITE);
  CloseHandle(window->thread);
  DeleteCriticalSection(&window->lock);
  window->thread = nullptr;
  window->window = nullptr;
}
