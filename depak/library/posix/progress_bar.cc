/*
 * Draws a one-line progress bar on a terminal and erases it again, also when SIGINT, SIGTERM or
 * SIGHUP arrives. Start records the clock and installs the signal handlers, updates redraw at a
 * limited rate, Erase clears the line for other output until a later update, and Finish puts the
 * old handlers back. The handlers reach the bar only through file-wide variables, so one bar may
 * be active at a time: a second Start would save this code's own handlers as the caller's.
 */
#include "depak/library/posix/progress_bar.h"

#include <signal.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "depak/common/write_all.h"
#include "depak/library/posix/progress_line.h"

namespace {

const int kDefaultWidth = 80;
// Back to the start of the line; erase from the cursor to the line's end.
#define LINE_START "\r"
#define ERASE_TO_END "\033[K"
const char kErase[] = LINE_START ERASE_TO_END;

// What the signal handlers see: the terminal with a bar on it, or -1.
volatile sig_atomic_t g_drawnOnFd = -1;
volatile sig_atomic_t g_resized = 0;

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_savedEnding[sizeof kEndingSignals / sizeof kEndingSignals[0]];
struct sigaction g_savedResize;

// Erases the bar, then lets the signal do what it did before.
void EraseAndPassOn(int signalNumber) {
  int fd = g_drawnOnFd;
  if (fd >= 0) {
    ssize_t ignored = write(fd, kErase, sizeof kErase - 1);
    (void)ignored;
  }
  g_drawnOnFd = -1;
  // The saved action goes back before the raise. The signal is blocked while its handler runs, so
  // the raised one is delivered on return and then meets that action, such as ending the process.
  for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
    if (kEndingSignals[i] == signalNumber) sigaction(signalNumber, &g_savedEnding[i], nullptr);
  raise(signalNumber);
}

void NoteResize(int signalNumber) {
  g_resized = 1;
  // The handler that was there before still hears of the resize; SIG_DFL and SIG_IGN are no
  // functions to call.
  if (g_savedResize.sa_handler != SIG_DFL && g_savedResize.sa_handler != SIG_IGN &&
      !(g_savedResize.sa_flags & SA_SIGINFO))
    g_savedResize.sa_handler(signalNumber);
}

void InstallHandlers(void) {
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = NoteResize;
  sigaction(SIGWINCH, &action, &g_savedResize);
  action.sa_handler = EraseAndPassOn;
  for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
    sigaction(kEndingSignals[i], nullptr, &g_savedEnding[i]);
    // A signal the process ignores stays ignored.
    if (g_savedEnding[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &action, nullptr);
  }
}

void RestoreHandlers(void) {
  sigaction(SIGWINCH, &g_savedResize, nullptr);
  for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
    sigaction(kEndingSignals[i], &g_savedEnding[i], nullptr);
}

int TerminalWidth(int fd) {
  struct winsize size;
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kDefaultWidth;
  return size.ws_col;
}

// The nanosecond part may be negative: from 1.9 s to 3.1 s is 2000 - 800 = 1200.
int64_t MillisecondsBetween(const struct timespec &from, const struct timespec &to) {
  return (to.tv_sec - from.tv_sec) * 1000 + (to.tv_nsec - from.tv_nsec) / 1000000;
}

}  // namespace

void ProgressBarStart(ProgressBar *bar, int fd, uint16_t intervalMs, bool active) {
  bar->fd = fd;
  bar->intervalMs = intervalMs;
  bar->delayMs = 0;
  bar->active = active;
  bar->drawn = false;
  bar->width = active ? TerminalWidth(fd) : kDefaultWidth;
  clock_gettime(CLOCK_MONOTONIC, &bar->started);
  bar->lastDrawn = bar->started;
  if (!active) return;
  g_resized = 0;
  InstallHandlers();
}

// Call it after ProgressBarStart, which sets the delay to 0.
void ProgressBarDelay(ProgressBar *bar, uint16_t delayMs) { bar->delayMs = delayMs; }

void ProgressBarUpdate(void *context, uint64_t entriesDone, uint64_t entriesTotal,
                       uint64_t bytesDone, uint64_t bytesTotal, const char *name) {
  ProgressBar *bar = static_cast<ProgressBar *>(context);
  if (!bar->active) return;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // With a delay of 1000 and an interval of 500, updates at 900 and 1300 ms draw nothing, those at
  // 1000 and 1500 do. A resize skips the interval, and so does the first draw after an erase.
  if (!bar->drawn && MillisecondsBetween(bar->started, now) < bar->delayMs) return;
  bool resizedNow = g_resized != 0;
  if (bar->drawn && !resizedNow && MillisecondsBetween(bar->lastDrawn, now) < bar->intervalMs)
    return;
  if (resizedNow) {
    g_resized = 0;
    bar->width = TerminalWidth(bar->fd);
  }
  ProgressState state = {
      entriesDone, entriesTotal, bytesDone, bytesTotal, MillisecondsBetween(bar->started, now),
      name};
  char line[2048];
  FormatProgressLine(state, bar->width, line, sizeof line);
  char text[sizeof line + 16];
  int length = snprintf(text, sizeof text, LINE_START "%s" ERASE_TO_END, line);
  if (length < 0) return;
  if (static_cast<size_t>(length) >= sizeof text) length = static_cast<int>(sizeof text - 1);
  WriteAll(bar->fd, text, static_cast<size_t>(length));
  bar->drawn = true;
  g_drawnOnFd = bar->fd;
  bar->lastDrawn = now;
}

void ProgressBarErase(ProgressBar *bar) {
  if (!bar->drawn) return;
  g_drawnOnFd = -1;
  WriteAll(bar->fd, kErase, sizeof kErase - 1);
  bar->drawn = false;
}

void ProgressBarFinish(ProgressBar *bar) {
  if (!bar->active) return;
  // Clearing active makes a second call do nothing, so handlers the caller installs later are not
  // overwritten with the saved ones.
  RestoreHandlers();
  g_drawnOnFd = -1;
  bar->active = false;
  if (!bar->drawn) return;
  WriteAll(bar->fd, kErase, sizeof kErase - 1);
  bar->drawn = false;
}
