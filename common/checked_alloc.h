// The program's one allocation routine.
#pragma once

#include <stdint.h>

// A new block of size bytes (1 to 65535), its content undefined; or null,
// after the out-of-memory message has been shown once for this request.
void *CheckedAlloc(uint16_t size);

// Gives a block back to the heap; a null block is ignored.
void FreeBlock(void *block);
