/*
 * Gives out binary duplicates of standard input and output, and tests, skips in and writes to
 * descriptors.
 */
#include "depak/engine/system/standard_streams.h"

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

namespace {

// One write's most: Windows' takes an unsigned count.
const size_t kMostInOneWrite = 1u << 30;

// Archive bytes pass as they are: no newline translation, no end at ^Z.
int Duplicate(FILE *stream) {
  int fd = _fileno(stream);
  if (fd < 0) {
    errno = EBADF;
    return -1;
  }
  // Set before duplicating, so that the copy is binary as well; the stream's own descriptor stays
  // binary afterwards.
  if (_setmode(fd, _O_BINARY) < 0) return -1;
  return _dup(fd);
}

}  // namespace

int DuplicateStandardInput() { return Duplicate(stdin); }

int DuplicateStandardOutput() { return Duplicate(stdout); }

bool StreamIsFile(int fd) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK;
}

int SkipInStream(int fd, int64_t count) { return _lseeki64(fd, count, SEEK_CUR) < 0 ? -1 : 0; }

// Returns 0 or the errno value itself, not -1. A short write moves next on by what was taken, and
// the loop sends the rest.
int WriteEveryByte(int fd, const void *bytes, size_t size) {
  const char *next = static_cast<const char *>(bytes);
  while (size > 0) {
    size_t piece = size < kMostInOneWrite ? size : kMostInOneWrite;
    int put = _write(fd, next, static_cast<unsigned>(piece));
    if (put < 0 && errno == EINTR) continue;
    // A write that takes nothing becomes EIO, since retrying it could loop forever.
    if (put <= 0) return put < 0 ? errno : EIO;
    next += put;
    size -= static_cast<size_t>(put);
  }
  return 0;
}
