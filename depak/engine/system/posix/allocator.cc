#include "depak/engine/system/allocator.h"

#include <dlfcn.h>
#include <malloc.h>

namespace {

// Below this, allocations come from the heap (a compressor's state is some
// hundreds of KB), above it from pages of their own, given back when freed.
const int kOwnPagesFrom = 4 << 20;
// Free memory at a heap's top that is kept rather than given back.
const int kKeptFree = 64 << 20;

}  // namespace

void KeepFreedMemoryForReuse() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, kOwnPagesFrom);
  mallopt(M_TRIM_THRESHOLD, kKeptFree);
#endif
}

bool RefusedBeyondAnyArchive() {
  using Probe = int (*)();
  // Looked up each time: a command that runs out of memory is rare.
  auto probe = reinterpret_cast<Probe>(dlsym(RTLD_DEFAULT, "DepakRefusedBeyondAnyArchive"));
  return probe && probe() != 0;
}
