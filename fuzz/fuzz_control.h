// An input of the archive fuzzer is an archive followed by one control byte,
// which chooses how the commands run on it: the threads of t, x, e, a and d
// (bits 0-1, so that the threaded paths run too), the format of the copy
// that a and d update (bits 2-4) and the pattern that d deletes (bits 5-7).
#pragma once

#include <stddef.h>
#include <stdint.h>

struct FuzzControl {
  const char *threads;        // a switch with its leading blank, or ""
  const char *updateSuffix;   // a suffix of a format the engine writes
  const char *deletePattern;  // a pattern of entries
};

inline FuzzControl ControlOf(uint8_t byte) {
  static const char *const kThreads[] = {"", " -mt1", " -mt2", " -mt4"};
  // zip twice: its update copies entries byte for byte, the path with the most to get wrong.
  static const char *const kSuffixes[] = {".zip",    ".tar",     ".tar.gz",  ".7z",
                                          ".tar.xz", ".tar.zst", ".tar.bz2", ".zip"};
  static const char *const kPatterns[] = {"*",   "*.txt",     "a*", "*/*",
                                          "dir", "first.txt", "?",  "no-such-entry"};
  return FuzzControl{kThreads[byte & 3], kSuffixes[(byte >> 2) & 7], kPatterns[(byte >> 5) & 7]};
}
