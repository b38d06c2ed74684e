/*
 * Repeats write until the buffer is used up or a call fails.
 */
#include "depak/common/write_all.h"

#include <errno.h>
#include <unistd.h>

bool WriteAll(int fd, const void *bytes, size_t length) {
  const char *next = static_cast<const char *>(bytes);
  while (length > 0) {
    ssize_t written = write(fd, next, length);
    // Nothing was taken, so the same bytes are offered again.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    next += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}
