/*
 * Duplicates the standard streams and skips or writes on raw descriptors, reporting failure by
 * return value and never by exception.
 */
#include "depak/engine/system/standard_streams.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One write's most, as on Windows.
const size_t kMostInOneWrite = 1u << 30;

// Never one of the three standard descriptors, should one of them be closed.
const int kLowestDuplicate = 3;

int Duplicate(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, kLowestDuplicate); }

}  // namespace

int DuplicateStandardInput() { return Duplicate(STDIN_FILENO); }

int DuplicateStandardOutput() { return Duplicate(STDOUT_FILENO); }

bool StreamIsFile(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// Counts from the current position; a pipe cannot seek and gives -1 with errno set.
int SkipInStream(int fd, int64_t count) {
  return lseek(fd, static_cast<off_t>(count), SEEK_CUR) < 0 ? -1 : 0;
}

int WriteEveryByte(int fd, const void *bytes, size_t size) {
  const char *next = static_cast<const char *>(bytes);
  while (size > 0) {
    size_t piece = size < kMostInOneWrite ? size : kMostInOneWrite;
    ssize_t put = write(fd, next, piece);
    // A signal came before any byte was written: the same piece is tried again.
    if (put < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno and could repeat for ever, so it ends as EIO.
    if (put <= 0) return put < 0 ? errno : EIO;
    next += put;
    size -= static_cast<size_t>(put);
  }
  return 0;
}
