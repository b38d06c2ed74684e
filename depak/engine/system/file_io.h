// Reading, writing and flushing an open file at a given position: the calls
// that differ between systems. Descriptors are the C library's on every
// system (on Windows, made from a handle with _open_osfhandle), so that
// read, write, fstat and close stay the same everywhere.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

// As pread: the bytes read, 0 at the end, or -1 with errno set. It may read
// fewer bytes than asked. On Windows it moves the descriptor's position, so
// code that mixes it with read() must not rely on that position.
ssize_t ReadFileAt(int fd, void *buffer, size_t size, uint64_t offset);

// As pwrite: the bytes written, or -1 with errno set (ENOSPC for a full disk
// on every system). The same note on the position holds.
ssize_t WriteFileAt(int fd, const void *bytes, size_t size, uint64_t offset);

// Forces the file's data to the disk: 0, or -1 with errno set.
int SyncFile(int fd);

// Sets the file's size, cutting it or extending it with zeros: 0, or -1 with errno set.
int ResizeFile(int fd, uint64_t size);
