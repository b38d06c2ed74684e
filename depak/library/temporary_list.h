// The temporary files that the worker said it made and has not yet said are
// gone, as its messages told them (worker_messages.h): the names only, none
// of them trusted. Each system's half decides which of them it removes
// after a worker that did not finish.
#pragma once

#include <stddef.h>

struct TemporaryList {
  char **paths;
  size_t count;
  size_t capacity;
};

void NoteTemporary(TemporaryList *list, const char *path, size_t length);
void ForgetTemporary(TemporaryList *list, const char *path, size_t length);

// A WorkerTemporaryProc over the TemporaryList that context points to; it
// keeps no folder.
void NoteTemporaryMessage(void *context, const char *path, size_t length, int created);

// Frees every name and empties the list.
void ClearTemporaries(TemporaryList *list);
