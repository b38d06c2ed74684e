// What the worker tells the library while the engine works, on every system:
// the engine's progress and temporary-file callbacks, which become messages
// on the channel (worker_protocol.h).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

void TellProgress(void *context, uint64_t entriesDone, uint64_t entriesTotal, uint64_t bytesDone,
                  uint64_t bytesTotal, const char *name);
void TellTemporary(void *context, const char *path, int created);
// A streamed report's line, or part of one, in as many messages as it needs.
void TellReportText(void *context, const char *line, size_t length, int problem);

// The temporaries that exist now (absolute paths), for the worker's own
// cleanup when the work is ended inside itself.
const std::vector<std::string> &ListedTemporaries();

// path made absolute by the system's rule (the current folder for a relative one).
std::string AbsolutePath(const char *path);

// A folder the command may write in, spelled as the system knows it (its
// links resolved where the system has them), as the temporaries under it are told.
std::string FolderPath(const char *path);
