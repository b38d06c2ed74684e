/*
 * Tries a non-blocking exclusive flock on a descriptor of its own; close drops it again.
 */
#include "tests/faults/lock_probe.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

bool LockIsFree(const std::string &lockPath) {
  int fd = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return free;
}
