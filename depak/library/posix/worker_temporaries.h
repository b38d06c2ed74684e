// The temporary files that the worker said it made and has not yet said are
// gone: after a worker that died, the library removes them. What the worker
// says is not trusted: a path is removed only when it lies under a folder
// that the worker named as writable before it read the archive, its last
// part has the form of the engine's temporaries (".depak-" and ten letters
// or digits, or a name followed by ".new-" and six), and it is a file or a
// link that this user owns and that was made after the command began.
#pragma once

#include <stddef.h>
#include <time.h>

struct TemporaryList {
  char **paths;
  size_t count;
  size_t capacity;
  char **folders;  // where the command may write
  size_t folderCount;
  size_t folderCapacity;
  bool foldersClosed;  // a message other than a folder came: no more folders
  struct timespec began;
};

// Empties list and notes when the command begins.
void BeginTemporaries(TemporaryList *list);
// A folder the worker may write in; an empty one, or any other message
// (foldersClosed), ends the list.
void NoteWritableFolder(TemporaryList *list, const char *path, size_t length);
void NoteTemporary(TemporaryList *list, const char *path, size_t length);
void ForgetTemporary(TemporaryList *list, const char *path, size_t length);

// Removes every file still listed that passes the checks above and empties
// the list; told is called with each path that is there and left alone.
void RemoveTemporaries(TemporaryList *list, void (*told)(void *context, const char *path),
                       void *context);

// Empties the list and removes nothing.
void DiscardTemporaries(TemporaryList *list);
