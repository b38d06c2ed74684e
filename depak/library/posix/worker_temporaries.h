// The temporary files that the worker said it made and has not yet said are
// gone (temporary_list.h): after a worker that died, the library removes them.
// What the worker says is not trusted: a path is removed only when it lies
// under a folder that the worker named as writable before it read the
// archive, reached from it without a link or "..", its last part has the
// form of the engine's temporaries, and it is a file or a link that this
// user owns and that was made after the command began.
#pragma once

#include <stddef.h>
#include <time.h>

#include "depak/library/temporary_list.h"

struct WorkerTemporaries {
  TemporaryList told;  // a WorkerTemporaryProc's context, through NoteTemporaryMessage
  struct timespec began;
};

// Empties temporaries and notes when the command begins.
void BeginTemporaries(WorkerTemporaries *temporaries);

// Removes every file still listed that passes the checks above and empties
// the list; told is called with each path that is there and left alone.
void RemoveTemporaries(WorkerTemporaries *temporaries,
                       void (*told)(void *context, const char *path), void *context);

// Empties the list and removes nothing.
void DiscardTemporaries(WorkerTemporaries *temporaries);
