// The library's reading of what its worker says on the channel
// (depak/worker/worker_protocol.h), the same on every system. Whatever the
// worker sends is hostile: a message longer than the protocol allows, or
// one of a kind the worker never sends, is a broken worker.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "depak/engine/engine_api.h"
#include "depak/worker/worker_protocol.h"

// A temporary the worker says it made (created 1) or is gone (created 0), or
// a folder the command may write in (created 2; an empty one ends the list):
// path is length bytes, not terminated.
typedef void (*WorkerTemporaryProc)(void *context, const char *path, size_t length, int created);

struct WorkerMessages {
  const DepakEngineOptions *options;  // progress goes to its callback; may be null
  WorkerTemporaryProc temporary;
  void *temporaryContext;
  DepakReportProc reportText;  // a streamed report's pieces; null but for a stream
  void *reportContext;
  bool lineOpen;       // the last piece did not end its line
  bool foldersClosed;  // a message other than a folder came: no more folders
  bool hasResult;
  int16_t result;
  bool cutShort;  // the work was ended inside itself (kCutShortMessage)
  int16_t cutShortResult;
  char buffer[2 * kMessageLimit];
  size_t used;
};

// Where the next bytes read from the channel go, and how many fit.
char *MessageRoom(WorkerMessages *messages, size_t *room);

// Takes got bytes just read into MessageRoom and every whole message they
// complete; false for a message that no worker sends.
bool TakeMessages(WorkerMessages *messages, size_t got);
