#include "depak/library/posix/worker_temporaries.h"

#include <stdio.h>

void RemoveTemporaries(TemporaryList *list) {
  // A file, or a folder the worker had begun, left empty.
  for (size_t i = 0; i < list->count; ++i) remove(list->paths[i]);
  ClearTemporaries(list);
}
