/*
 * Measures the arguments first, then writes them into one block in a second pass that must never
 * write more than was counted.
 */
#include "platform/posix/command_text.h"

#include <stdlib.h>
#include <string.h>

namespace {

bool NeedsQuotes(const char *argument) {
  if (*argument == '\0') return true;
  bool hasBlank = false;
  // Read as unsigned, so that bytes from 0x80 up don't count as below 0x20.
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(argument); *p; ++p) {
    if (*p == '"' || *p < 0x20) return false;
    if (*p == ' ') hasBlank = true;
  }
  return hasBlank;
}

}  // namespace

char *CommandTextFromArguments(int argc, char **argv) {
  size_t size = 1;
  // The 3 covers two quotes and a joining blank.
  for (int i = 1; i < argc; ++i) size += strlen(argv[i]) + 3;
  char *text = static_cast<char *>(malloc(size));
  if (text == nullptr) return nullptr;
  char *end = text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) *end++ = ' ';
    bool quoted = NeedsQuotes(argv[i]);
    if (quoted) *end++ = '"';
    size_t length = strlen(argv[i]);
    memcpy(end, argv[i], length);
    end += length;
    if (quoted) *end++ = '"';
  }
  *end = '\0';
  return text;
}
