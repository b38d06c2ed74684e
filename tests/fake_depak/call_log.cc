/*
 * Turns calls into log lines that a test can compare byte for byte; a record that cannot be
 * written ends the process.
 */
#include "tests/fake_depak/call_log.h"

#include <stdio.h>
#include <stdlib.h>

#include "tests/fake_depak/fake_platform.h"

void LogCall(const std::string &line) {
  const char *path = getenv("FAKE_DEPAK_LOG");
  if (path == nullptr) return;
  if (!AppendRecord(path, line + "\n")) {
    fprintf(stderr, "fake DEPAK.DLL: cannot write the log %s\n", path);
    abort();
  }
}

std::string LoggedText(const char *text) {
  std::string result = "[";
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    if (*p >= 0x20 && *p <= 0x7E && *p != '[' && *p != ']' && *p != '\\') {
      result += static_cast<char>(*p);
    } else {
      // Four characters and the NUL: a line feed becomes \x0a, an opening bracket \x5b.
      char escaped[5];
      snprintf(escaped, sizeof escaped, "\\x%02x", *p);
      result += escaped;
    }
  }
  return result + "]";
}
