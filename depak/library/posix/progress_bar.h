// The one-line progress bar drawn on a terminal while archive work runs (its
// text: depak/library/progress_line.h). It fits the terminal's width, read
// again after each SIGWINCH, and is erased when the work ends or when
// SIGINT, SIGTERM or SIGHUP interrupts it.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <time.h>

struct ProgressBar {
  int fd;
  uint16_t intervalMs;  // least time between two drawings
  uint16_t delayMs;     // no drawing before this long after the start
  bool active;          // drawing, with the signal handlers in place
  bool drawn;
  int width;
  struct timespec started;
  struct timespec lastDrawn;
};

// An inactive bar draws nothing and touches no signal.
void ProgressBarStart(ProgressBar *bar, int fd, uint16_t intervalMs, bool active);

// Work shorter than delayMs draws no bar at all (0, the start's default: the
// first update draws).
void ProgressBarDelay(ProgressBar *bar, uint16_t delayMs);

// The engine's progress callback; context is the ProgressBar. Draws at once
// the first time, then only when intervalMs have passed since the last time.
void ProgressBarUpdate(void *context, uint64_t entriesDone, uint64_t entriesTotal,
                       uint64_t bytesDone, uint64_t bytesTotal, const char *name);

// Erases the bar, if one is drawn, so that a line can be written where it
// was; the next update draws it again.
void ProgressBarErase(ProgressBar *bar);

// Erases the bar, if one was drawn, leaving the cursor at the line's start,
// and puts back the signal handlers.
void ProgressBarFinish(ProgressBar *bar);
