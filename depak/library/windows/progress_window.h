// The progress window of DEPAK.DLL on Windows, shown in cursor mode while
// archive work runs: a progress bar, the entry at work, the entries and bytes
// done, and a Cancel button. It runs on a thread of its own with its own
// message loop, since the thread that does the work is busy. The work's
// updates only store the latest state; the window takes it up once every
// intervalMs, and appears at the first of these, so that short work shows
// nothing.
#pragma once

#include <stdint.h>
#include <windows.h>

// The longest name shown, in UTF-16 units; a longer one shows its end.
const int kProgressNameUnits = 512;

struct ProgressWindowState {
  uint64_t entriesDone, entriesTotal;  // totals are 0 while unknown
  uint64_t bytesDone, bytesTotal;
  wchar_t name[kProgressNameUnits];
};

struct ProgressWindow {
  HANDLE thread;  // the window's thread; null when not started
  HWND window;    // made by that thread before ProgressWindowStart returns
  void (*requestStop)(void);
  uint16_t intervalMs;
  CRITICAL_SECTION lock;  // over latest and fresh, between the work's and the window's thread
  ProgressWindowState latest;
  bool fresh;     // latest changed since the window last showed it
  bool stopping;  // the window's thread only: Cancel was pressed
};

// Shows nothing and returns false when the process has no interactive desktop
// (GetProcessWindowStation + UOI_FLAGS WSF_VISIBLE) or the window cannot be made.
bool ProgressWindowStart(ProgressWindow *window, uint16_t intervalMs, void (*requestStop)(void));

// A DepakProgressProc; context is the ProgressWindow. The window shows the
// latest state within intervalMs, refreshing at most that often; does nothing
// when the window was not started.
void ProgressWindowUpdate(void *context, uint64_t entriesDone, uint64_t entriesTotal,
                          uint64_t bytesDone, uint64_t bytesTotal, const char *name /*UTF-8*/);

// Closes the window and ends its thread; harmless after a start that returned
// false, or on a zero-filled ProgressWindow.
void ProgressWindowFinish(ProgressWindow *window);
