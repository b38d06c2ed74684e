// The split command line, as every command reads it.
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
