#include "depak/engine/system/secret_text.h"

#include <windows.h>

void WipeMemory(void *data, size_t size) { SecureZeroMemory(data, size); }

void *AllocateSecretMemory(size_t size) {
  void *memory = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  // Kept out of the page file where the system allows; wiped after use either way.
  if (memory) VirtualLock(memory, size);
  return memory;
}

void FreeSecretMemory(void *memory, size_t size) {
  WipeMemory(memory, size);
  VirtualUnlock(memory, size);
  VirtualFree(memory, 0, MEM_RELEASE);
}
