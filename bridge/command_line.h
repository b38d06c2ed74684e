// The split command line.
#pragma once

#include <stdint.h>

const int16_t kMaxArguments = 1024;

struct ArgList {
  int16_t count;    // 0 to kMaxArguments
  char **elements;  // room for kMaxArguments; null when it could not be allocated
  // False when an argument was lost: its block could not be allocated (its
  // slot is then null) or the text held more than kMaxArguments arguments.
  // A command is never carried out with arguments missing.
  bool complete;
};

// Splits the text by the program's rules: bytes 0x01 to 0x20 separate
// arguments; a double quote drops what the argument had taken so far and
// opens a quoted part in which blanks belong to the argument; the next
// double quote, or a byte below 0x20, ends it. There is no escape character.
ArgList SplitCommandLine(const char *text);

// Releases every element, last first, then the array.
void FreeArgList(char **elements, int16_t count);
