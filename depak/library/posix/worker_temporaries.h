// The temporary files that the worker said it made and has not yet said are
// gone (temporary_list.h): after a worker that died, the library removes them.
// What the worker says is not trusted: a path is removed only when it lies
// under a folder that the worker named as writable before it read the
// archive, its last part has the form of the engine's temporaries (".depak-"
// and ten letters or digits, or a name followed by ".new-" and six), and it
// is a file or a link that this user owns and that was made after the
// command began.
#pragma once

#include <stddef.h>
#include <time.h>

#include "depak/library/temporary_list.h"

struct WorkerTemporaries {
  TemporaryList told;
  char **folders;  // where the command may write
  size_t folderCount;
  size_t folderCapacity;
  bool foldersClosed;  // the worker ended its list of folders
  struct timespec began;
};

// Empties temporaries and notes when the command begins.
void BeginTemporaries(WorkerTemporaries *temporaries);
// A folder the worker may write in; an empty one ends the list.
void NoteWritableFolder(WorkerTemporaries *temporaries, const char *path, size_t length);

// A WorkerTemporaryProc over the WorkerTemporaries that context points to.
void NoteWorkerTemporary(void *context, const char *path, size_t length, int created);

// Removes every file still listed that passes the checks above and empties
// the list; told is called with each path that is there and left alone.
void RemoveTemporaries(WorkerTemporaries *temporaries,
                       void (*told)(void *context, const char *path), void *context);

// Empties the list and removes nothing.
void DiscardTemporaries(WorkerTemporaries *temporaries);
