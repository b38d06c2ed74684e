#include "depak/engine/system/lock_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include "depak/engine/system/posix/opened_file.h"

int OpenLockFile(const std::string &path, FileStatus *status, bool *tryAgain) {
  *tryAgain = false;
  // Read access suffices for flock; a link or a FIFO in the lock's place is never followed or
  // waited on.
  return OpenWithStatus(path, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                        0666, status);
}

int TryLockFile(int fd) { return flock(fd, LOCK_EX | LOCK_NB); }

int RemoveLockFile(const std::string &path) { return unlink(path.c_str()); }

void PauseMilliseconds(long milliseconds) {
  // The engine's signal handlers do not restart calls, so a signal ends the pause.
  struct timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000};
  nanosleep(&pause, nullptr);
}
