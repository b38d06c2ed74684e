// The one-line progress bar drawn on a terminal while archive work runs, e.g.
// "[####......] 42% 120/300 files 12.3/40.0 MB".
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <time.h>

struct ProgressBar {
  int fd;
  uint16_t intervalMs;  // least time between two drawings
  bool drawn;
  struct timespec lastDrawn;
};

void ProgressBarStart(ProgressBar *bar, int fd, uint16_t intervalMs);

// The engine's progress callback; context is the ProgressBar. Draws at once
// the first time, then only when intervalMs have passed since the last time.
void ProgressBarUpdate(void *context, uint64_t entriesDone, uint64_t entriesTotal,
                       uint64_t bytesDone, uint64_t bytesTotal);

// Erases the bar, if one was drawn, leaving the cursor at the line's start.
void ProgressBarFinish(ProgressBar *bar);

// The text of the bar, without the carriage return and erasing around it.
// The gauge and percentage appear only when a total is known (bytes before
// entries); megabytes are 1,000,000 bytes, shown with one decimal.
void FormatProgressLine(char *line, size_t lineSize, uint64_t entriesDone, uint64_t entriesTotal,
                        uint64_t bytesDone, uint64_t bytesTotal);
