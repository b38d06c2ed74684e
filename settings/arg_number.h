// Command arguments as numbers.
#pragma once

#include <stdint.h>

// The signed number that text writes, reduced modulo 65536: leading white
// space, one optional sign, then decimal digits up to the first other byte.
// No digits give 0.
int16_t ParseArgNumber(const char *text);
