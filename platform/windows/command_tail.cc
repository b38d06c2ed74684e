/*
 * Finds the arguments by scanning past the program's name and the blanks after it; the result
 * points into the caller's string, at its NUL when nothing follows.
 */
#include "platform/windows/command_tail.h"

namespace {

const unsigned char kQuote = '"';
const unsigned char kBlank = ' ';

}  // namespace

const char *CommandTextAfterProgramName(const char *commandLine) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(commandLine);
  if (*p == kQuote) {
    ++p;
    while (*p != '\0' && *p != kQuote) ++p;
    if (*p == kQuote) ++p;
  } else {
    while (*p > kBlank) ++p;
  }
  while (*p != '\0' && *p <= kBlank) ++p;
  return reinterpret_cast<const char *>(p);
}
