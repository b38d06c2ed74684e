// The text of the progress bar, made to fit a terminal's width, e.g.
//  " 42% [####......] 12.3/40.0 MB 3.1 MB/s 0:04 ETA 0:06 120/300 files docs/big.bin"
#pragma once

#include <stddef.h>
#include <stdint.h>

struct ProgressState {
  uint64_t entriesDone, entriesTotal;  // totals are 0 while unknown
  uint64_t bytesDone, bytesTotal;
  int64_t elapsedMs;
  const char *name;  // the entry at work; may be null
};

// Writes the line into line (lineSize bytes, always terminated) so that it
// takes at most width - 1 columns: the last column stays free, so the
// terminal never wraps. Parts are given up as room runs out: the files
// count and the gauge first, then the name (kept from its end), the rate,
// the times; the percentage and the bytes last. The percentage, gauge and
// remaining time need a total (bytes before entries); the rate and the
// remaining time need a second of work. Sizes are in units of 1000 bytes.
// Control bytes and bytes that are not UTF-8 in the name show as '?'.
void FormatProgressLine(const ProgressState &state, int width, char *line, size_t lineSize);
