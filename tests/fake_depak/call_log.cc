#include "tests/fake_depak/call_log.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

void LogCall(const std::string &line) {
  const char *path = getenv("FAKE_DEPAK_LOG");
  if (path == nullptr) return;
  int file = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (file < 0) {
    fprintf(stderr, "fake DEPAK.DLL: cannot open the log %s\n", path);
    abort();
  }
  std::string record = line + "\n";
  // One write per line keeps the lines of concurrent runs whole.
  ssize_t written = write(file, record.data(), record.size());
  close(file);
  if (written != static_cast<ssize_t>(record.size())) abort();
}

std::string LoggedText(const char *text) {
  std::string result = "[";
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    if (*p >= 0x20 && *p <= 0x7E && *p != '[' && *p != ']' && *p != '\\') {
      result += static_cast<char>(*p);
    } else {
      char escaped[5];
      snprintf(escaped, sizeof escaped, "\\x%02x", *p);
      result += escaped;
    }
  }
  return result + "]";
}
