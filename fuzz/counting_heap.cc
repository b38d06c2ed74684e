/*
 * Backs the heap calls with malloc and free and notes them in g_heap, which ResetCountingHeap must
 * clear before the next input.
 */
#include "fuzz/counting_heap.h"

#include <stdlib.h>

#include "fuzz/fuzz_check.h"
#include "platform/platform.h"

CountingHeap g_heap;

void ResetCountingHeap(int failRequest) {
  g_heap = CountingHeap();
  g_heap.failRequest = failRequest;
}

void *PlatformHeapAlloc(uint16_t size) {
  void *block = nullptr;
  // A request's number is the count of earlier records plus one: with failRequest 3, the call that
  // finds two records returns null and later ones succeed again.
  if (static_cast<int>(g_heap.requests.size()) + 1 != g_heap.failRequest) {
    // Exactly the size asked for, so that AddressSanitizer sees any byte beyond it.
    block = malloc(size);
    FuzzRequire(block != nullptr, "the fuzzer's own heap has room");
    ++g_heap.liveBlocks;
  }
  g_heap.requests.push_back({size, block});
  return block;
}

void PlatformHeapFree(void *block) {
  --g_heap.liveBlocks;
  g_heap.released.push_back(block);
  free(block);
}

void PlatformMessageBox(const char *text, const char *title, uint16_t) {
  FuzzRequire(text != nullptr && title != nullptr, "a message has a text and a title");
  ++g_heap.messages;
}
