#include "depak/engine/system/allocator.h"

// The Windows heap keeps freed blocks for reuse by itself.
void KeepFreedMemoryForReuse() {}
