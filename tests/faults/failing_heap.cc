// The heap of ovak_failing_heap, a test build of ovak. The request numbered
// OVAK_TEST_FAIL_ALLOCATION (from 1) gets no block. At exit the file that
// OVAK_TEST_HEAP_REPORT names receives "live N", the count of blocks never
// given back, then the size of each request, one a line.

#include <stdio.h>
#include <stdlib.h>

#include "platform/platform.h"

namespace {

// More than a run can ask for: the argument array, 1024 elements and two blocks.
const int kMaxRecordedRequests = 2048;

int g_failingRequest;
int g_requests;
int g_liveBlocks;
uint16_t g_requestSizes[kMaxRecordedRequests];
const char *g_reportPath;

void WriteHeapReport() {
  FILE *report = fopen(g_reportPath, "w");
  if (report == nullptr) return;
  fprintf(report, "live %d\n", g_liveBlocks);
  for (int i = 0; i < g_requests && i < kMaxRecordedRequests; ++i)
    fprintf(report, "%u\n", g_requestSizes[i]);
  fclose(report);
}

__attribute__((constructor)) void StartHeapRecord() {
  const char *failing = getenv("OVAK_TEST_FAIL_ALLOCATION");
  if (failing != nullptr) g_failingRequest = atoi(failing);
  g_reportPath = getenv("OVAK_TEST_HEAP_REPORT");
  if (g_reportPath != nullptr) atexit(WriteHeapReport);
}

}  // namespace

void *PlatformHeapAlloc(uint16_t size) {
  if (g_requests < kMaxRecordedRequests) g_requestSizes[g_requests] = size;
  if (++g_requests == g_failingRequest) return nullptr;
  void *block = malloc(size);
  if (block != nullptr) ++g_liveBlocks;
  return block;
}

void PlatformHeapFree(void *block) {
  --g_liveBlocks;
  free(block);
}
