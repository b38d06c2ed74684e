/*
 * Puts the user's out-of-memory message between callers and the platform's heap; a caller must
 * still handle null itself.
 */
#include "common/checked_alloc.h"

#include "common/messages.h"
#include "common/show_error.h"
#include "platform/platform.h"

void *CheckedAlloc(uint16_t size) {
  void *block = PlatformHeapAlloc(size);
  if (block == nullptr) ShowError(kOutOfMemoryText, kOutOfMemoryTitle);
  return block;
}

void FreeBlock(void *block) {
  if (block != nullptr) PlatformHeapFree(block);
}
