// The temporary files that the worker said it made and has not yet said are
// gone: after a worker that died, the library removes them.
#pragma once

#include <stddef.h>

struct TemporaryList {
  char **paths;
  size_t count;
  size_t capacity;
};

void NoteTemporary(TemporaryList *list, const char *path, size_t length);
void ForgetTemporary(TemporaryList *list, const char *path, size_t length);

// Removes every file still listed and empties the list.
void RemoveTemporaries(TemporaryList *list);
