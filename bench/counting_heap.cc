/*
 * Stands in for the platform heap with malloc and free, so that a benchmark can take the
 * difference of two counts.
 */
#include "bench/counting_heap.h"

#include <stdlib.h>

#include "platform/platform.h"

int64_t g_heapAllocations = 0;

void *PlatformHeapAlloc(uint16_t size) {
  // Counted before malloc, so a failed request counts too.
  ++g_heapAllocations;
  return malloc(size);
}

void PlatformHeapFree(void *block) { free(block); }
