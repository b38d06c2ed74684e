#include "depak/library/temporary_list.h"

#include <stdlib.h>
#include <string.h>

void NoteTemporary(TemporaryList *list, const char *path, size_t length) {
  if (list->count == list->capacity) {
    size_t capacity = list->capacity ? list->capacity * 2 : 4;
    char **grown = static_cast<char **>(realloc(list->paths, capacity * sizeof *grown));
    // Without room the file stays unknown here; the worker still removes it when it can.
    if (!grown) return;
    list->paths = grown;
    list->capacity = capacity;
  }
  char *copy = static_cast<char *>(malloc(length + 1));
  if (!copy) return;
  memcpy(copy, path, length);
  copy[length] = '\0';
  list->paths[list->count++] = copy;
}

void ForgetTemporary(TemporaryList *list, const char *path, size_t length) {
  for (size_t i = 0; i < list->count; ++i) {
    if (strlen(list->paths[i]) != length || memcmp(list->paths[i], path, length) != 0) continue;
    free(list->paths[i]);
    list->paths[i] = list->paths[--list->count];
    return;
  }
}

void NoteTemporaryMessage(void *context, const char *path, size_t length, int created) {
  TemporaryList *list = static_cast<TemporaryList *>(context);
  // The folders that a command may write in are the Linux half's check.
  if (created == 2) return;
  if (created)
    NoteTemporary(list, path, length);
  else
    ForgetTemporary(list, path, length);
}

void ClearTemporaries(TemporaryList *list) {
  for (size_t i = 0; i < list->count; ++i) free(list->paths[i]);
  free(list->paths);
  list->paths = nullptr;
  list->count = 0;
  list->capacity = 0;
}
