#include "depak/engine/system/allocator.h"

// The Windows heap keeps freed blocks for reuse by itself.
void KeepFreedMemoryForReuse() {}

// The engine runs in the caller's process, whose allocations it does not
// see: a refused one is out of memory.
bool RefusedBeyondAnyArchive() { return false; }
