/*
 * Opens a file and takes its status from the descriptor, so the status describes the very file
 * that was opened.
 */
#include "depak/engine/system/posix/opened_file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

int OpenWithStatus(const std::string &path, int flags, mode_t mode, FileStatus *status) {
  int fd = open(path.c_str(), flags, mode);
  if (fd < 0) return -1;
  if (StatusOfOpenFile(fd, status) != 0) {
    // close may change errno, which has to report why the status failed.
    int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}
