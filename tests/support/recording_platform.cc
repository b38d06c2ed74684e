#include "tests/support/recording_platform.h"

#include <stdlib.h>

#include "platform/platform.h"

RecordingPlatform g_recording;

void ResetRecordingPlatform() { g_recording = RecordingPlatform(); }

void *PlatformHeapAlloc(uint16_t size) {
  int request = ++g_recording.requests;
  g_recording.requestedSizes.push_back(size);
  if (request == g_recording.failRequest) return nullptr;
  if (g_recording.failFromRequest != 0 && request >= g_recording.failFromRequest) return nullptr;
  ++g_recording.liveBlocks;
  return malloc(size);
}

void PlatformHeapFree(void *block) {
  g_recording.freed.push_back(block);
  --g_recording.liveBlocks;
  free(block);
}

void PlatformMessageBox(const char *text, const char *title, uint16_t style) {
  g_recording.messages.push_back({text, title, style});
}
