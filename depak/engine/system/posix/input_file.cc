#include "depak/engine/system/input_file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

int OpenWithStatus(const std::string &path, int flags, FileStatus *status) {
  int fd = open(path.c_str(), flags);
  if (fd < 0) return -1;
  if (StatusOfOpenFile(fd, status) != 0) {
    int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace

int OpenInputFile(const std::string &path, InputUse use, FileStatus *status) {
  // O_NONBLOCK: opening a FIFO or a device must not wait for the other end.
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  if (use == InputUse::kArchiveTarget || use == InputUse::kFileToAdd)
    flags |= O_NOFOLLOW | O_NOCTTY;
  return OpenWithStatus(path, flags, status);
}

int OpenArchiveToAppend(const std::string &path, FileStatus *status) {
  return OpenWithStatus(path, O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, status);
}
