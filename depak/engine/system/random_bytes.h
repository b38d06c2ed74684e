// Random bytes for names that no other file has. A name is taken only when
// its file is made exclusively, so weak randomness costs tries, not safety.
#pragma once

#include <stddef.h>

// Fills bytes with the system's randomness, or, without it, with a sequence
// seeded by the clock and the process id.
void FillRandomBytes(unsigned char *bytes, size_t count);
