/*
 * Heap and message-box calls are logged in one global record, whose failure settings decide which
 * allocations return null.
 */
#include "tests/support/recording_platform.h"

#include <stdlib.h>

#include "platform/platform.h"

RecordingPlatform g_recording;

// Clears the failure settings too, so a test sets them after this call.
void ResetRecordingPlatform() { g_recording = RecordingPlatform(); }

void *PlatformHeapAlloc(uint16_t size) {
  // Counted before the comparison: with failFromRequest at 3, request 2 can still succeed.
  int request = ++g_recording.requests;
  g_recording.requestedSizes.push_back(size);
  bool fails = request == g_recording.failRequest ||
               (g_recording.failFromRequest != 0 && request >= g_recording.failFromRequest);
  // Exactly the size asked for, so that AddressSanitizer sees any byte beyond it.
  void *block = fails ? nullptr : malloc(size);
  if (block) ++g_recording.liveBlocks;
  g_recording.blocks.push_back(block);
  return block;
}

void PlatformHeapFree(void *block) {
  g_recording.freed.push_back(block);
  --g_recording.liveBlocks;
  free(block);
}

void PlatformMessageBox(const char *text, const char *title, uint16_t style) {
  g_recording.messages.push_back({text, title, style});
}
