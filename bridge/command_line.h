// Splitting the command line, and giving it back.
#pragma once

#include <stdint.h>

#include "common/arg_list.h"

// Splits the text by the program's rules: bytes 0x01 to 0x20 separate
// arguments; a double quote drops what the argument had taken so far and
// opens a quoted part in which blanks belong to the argument; the next
// double quote, or a byte below 0x20, ends it. There is no escape character.
ArgList SplitCommandLine(const char *text);

// Releases every element, last first, then the array.
void FreeArgList(char **elements, int16_t count);
