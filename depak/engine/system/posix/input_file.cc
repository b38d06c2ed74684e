#include "depak/engine/system/input_file.h"

#include <fcntl.h>

#include "depak/engine/system/posix/opened_file.h"

int OpenInputFile(const std::string &path, InputUse use, FileStatus *status) {
  // O_NONBLOCK: opening a FIFO or a device must not wait for the other end.
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  if (use == InputUse::kArchiveTarget || use == InputUse::kFileToAdd)
    flags |= O_NOFOLLOW | O_NOCTTY;
  return OpenWithStatus(path, flags, 0, status);
}

int OpenArchiveToAppend(const std::string &path, FileStatus *status) {
  return OpenWithStatus(path, O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0, status);
}
