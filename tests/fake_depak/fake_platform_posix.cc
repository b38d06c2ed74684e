/*
 * Opens the file anew for each record, and dirties the heap through malloc and free.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "tests/fake_depak/fake_platform.h"

bool AppendRecord(const char *path, const std::string &record) {
  int file = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (file < 0) return false;
  ssize_t written = write(file, record.data(), record.size());
  close(file);
  // A short write is a failure too: its rest would need a second append.
  return written == static_cast<ssize_t>(record.size());
}

void DirtyProgramHeap(size_t size) {
  void *block = malloc(size);
  if (block == nullptr) return;
  memset(block, 0xA5, size);
  free(block);
}
