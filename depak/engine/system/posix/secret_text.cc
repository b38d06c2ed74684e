/*
 * Puts secrets in private anonymous mappings of their own, to be freed with the size they were
 * allocated with.
 */
#include "depak/engine/system/secret_text.h"

#include <string.h>
#include <sys/mman.h>

void WipeMemory(void *data, size_t size) { explicit_bzero(data, size); }

void *AllocateSecretMemory(size_t size) {
  void *memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  // Where either is refused, the memory is still wiped after use.
  madvise(memory, size, MADV_DONTDUMP);
  mlock(memory, size);
  return memory;
}

void FreeSecretMemory(void *memory, size_t size) {
  // Wiped before the unlock, after which the pages could be swapped out.
  WipeMemory(memory, size);
  munlock(memory, size);
  munmap(memory, size);
}
