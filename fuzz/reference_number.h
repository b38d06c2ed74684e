// An independent computation of "the signed number that a text writes,
// modulo 65536", by exact reduction rather than by a wrapping accumulator.
#pragma once

#include <stddef.h>

// The number written at the start of text (one optional sign, then decimal
// digits up to the first other byte; no digits give 0), reduced modulo 65536
// into -32768 to 32767.
int ReferenceSignedModulo65536(const char *text, size_t length);
