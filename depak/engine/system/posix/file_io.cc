/*
 * Reads and writes at explicit offsets, leaving the descriptor's own position unused and unmoved;
 * a call may transfer fewer bytes than asked, so the returned count matters.
 */
#include "depak/engine/system/file_io.h"

#include <unistd.h>

ssize_t ReadFileAt(int fd, void *buffer, size_t size, uint64_t offset) {
  return pread(fd, buffer, size, static_cast<off_t>(offset));
}

ssize_t WriteFileAt(int fd, const void *bytes, size_t size, uint64_t offset) {
  return pwrite(fd, bytes, size, static_cast<off_t>(offset));
}

int SyncFile(int fd) { return fsync(fd); }

int ResizeFile(int fd, uint64_t size) { return ftruncate(fd, static_cast<off_t>(size)); }
