// Stand-ins for the heap and the message box, linked into unit tests and the
// splitting fuzzer in place of the real ones, so that they can make
// allocations fail and see every block and every message that the program
// asks for.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct RecordedMessage {
  std::string text;
  std::string title;
  uint16_t style;
};

struct RecordingPlatform {
  // Requests are numbered from 1; the request with this number fails (0: none).
  int failRequest = 0;
  // Every request fails from this number on (0: none).
  int failFromRequest = 0;
  int requests = 0;
  std::vector<uint16_t> requestedSizes;
  std::vector<void *> blocks;  // one per request, in order; null where it failed
  std::vector<void *> freed;  // in the order of release
  int liveBlocks = 0;
  std::vector<RecordedMessage> messages;
};

extern RecordingPlatform g_recording;

// Starts a new record; call at the start of each test.
void ResetRecordingPlatform();
