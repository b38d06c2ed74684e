/*
 * Draws a one-line progress display on a descriptor by rewriting the same terminal line.
 * ProgressBarStart prepares the bar, ProgressBarUpdate formats and writes a line when enough time
 * has passed, and ProgressBarFinish erases what was drawn. The drawn flag ties them together: it
 * lets the first update through and keeps the finish from writing escape codes when nothing was
 * shown.
 */
#include "depak/library/progress_bar.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <unistd.h>

namespace {

const int kGaugeCells = 10;
const double kBytesPerMegabyte = 1e6;
// Back to the start of the line; erase from the cursor to the line's end.
#define LINE_START "\r"
#define ERASE_TO_END "\033[K"

void WriteAll(int fd, const char *text, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

int Percent(uint64_t done, uint64_t total) {
  // Also takes a total of 0, which keeps the division below from dividing by zero. Otherwise the
  // percentage is cut down to a whole number, so 999 of 1000 gives 99.
  if (done >= total) return 100;
  return static_cast<int>(100.0 * static_cast<double>(done) / static_cast<double>(total));
}

int64_t MillisecondsBetween(const struct timespec &from, const struct timespec &to) {
  // The nanosecond part may be negative and still adds up: from 1.9 s to 2.1 s is 1000 - 800 = 200
  // ms.
  return (to.tv_sec - from.tv_sec) * 1000 + (to.tv_nsec - from.tv_nsec) / 1000000;
}

// Appends to line at *used, never past lineSize, keeping it terminated.
void Append(char *line, size_t lineSize, size_t *used, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

void Append(char *line, size_t lineSize, size_t *used, const char *format, ...) {
  if (*used >= lineSize) return;
  va_list arguments;
  va_start(arguments, format);
  int length = vsnprintf(line + *used, lineSize - *used, format, arguments);
  va_end(arguments);
  if (length < 0) return;
  *used += static_cast<size_t>(length);
  // vsnprintf returns the length it wanted, not what fit, so without this cap used would pass the
  // end. It then stands on the terminator, and later calls add nothing.
  if (*used >= lineSize) *used = lineSize - 1;
}

}  // namespace

void FormatProgressLine(char *line, size_t lineSize, uint64_t entriesDone, uint64_t entriesTotal,
                        uint64_t bytesDone, uint64_t bytesTotal) {
  if (lineSize == 0) return;
  line[0] = '\0';
  size_t used = 0;
  if (bytesTotal > 0 || entriesTotal > 0) {
    int percent =
        bytesTotal > 0 ? Percent(bytesDone, bytesTotal) : Percent(entriesDone, entriesTotal);
    // 42% fills 42 * 10 / 100 = 4 cells; the precisions below cut 4 marks and 6 dots from the two
    // strings.
    int filled = percent * kGaugeCells / 100;
    Append(line, lineSize, &used, "[%.*s%.*s] %d%% ", filled, "##########", kGaugeCells - filled,
           "..........", percent);
  }
  unsigned long long entries = entriesDone;
  if (entriesTotal > 0)
    Append(line, lineSize, &used, "%llu/%llu files ", entries,
           static_cast<unsigned long long>(entriesTotal));
  else
    Append(line, lineSize, &used, "%llu files ", entries);
  double megabytes = static_cast<double>(bytesDone) / kBytesPerMegabyte;
  if (bytesTotal > 0)
    Append(line, lineSize, &used, "%.1f/%.1f MB", megabytes,
           static_cast<double>(bytesTotal) / kBytesPerMegabyte);
  else
    Append(line, lineSize, &used, "%.1f MB", megabytes);
}

void ProgressBarStart(ProgressBar *bar, int fd, uint16_t intervalMs) {
  bar->fd = fd;
  bar->intervalMs = intervalMs;
  bar->drawn = false;
  bar->lastDrawn.tv_sec = 0;
  bar->lastDrawn.tv_nsec = 0;
}

void ProgressBarUpdate(void *context, uint64_t entriesDone, uint64_t entriesTotal,
                       uint64_t bytesDone, uint64_t bytesTotal) {
  ProgressBar *bar = static_cast<ProgressBar *>(context);
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (bar->drawn && MillisecondsBetween(bar->lastDrawn, now) < bar->intervalMs) return;
  char line[160];
  FormatProgressLine(line, sizeof line, entriesDone, entriesTotal, bytesDone, bytesTotal);
  // The 8 extra bytes hold the carriage return and the three-byte erase sequence, so the text is
  // not cut and length matches what the buffer holds.
  char text[sizeof line + 8];
  int length = snprintf(text, sizeof text, LINE_START "%s" ERASE_TO_END, line);
  WriteAll(bar->fd, text, static_cast<size_t>(length));
  bar->drawn = true;
  bar->lastDrawn = now;
}

void ProgressBarFinish(ProgressBar *bar) {
  if (!bar->drawn) return;
  const char erase[] = LINE_START ERASE_TO_END;
  WriteAll(bar->fd, erase, sizeof erase - 1);
  bar->drawn = false;
}
