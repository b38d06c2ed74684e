// Stand-ins for the platform heap and message box, linked into the split
// fuzzer in place of the real ones: every request and its size is recorded,
// one chosen request can be made to fail, and the live blocks are counted.
#pragma once

#include <stdint.h>

#include <vector>

struct HeapRequest {
  uint16_t size;
  void *block;  // null for the request that was made to fail
};

struct CountingHeap {
  int failRequest = 0;                // requests are numbered from 1; 0: none fails
  std::vector<HeapRequest> requests;  // in the order made
  int liveBlocks = 0;
  std::vector<void *> released;  // in the order of release
  int messages = 0;
};

extern CountingHeap g_heap;

// Starts a new record for one input.
void ResetCountingHeap(int failRequest);
