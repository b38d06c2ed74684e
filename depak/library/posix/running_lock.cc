/*
 * Marks archive work in progress by a shared flock on a file in a per-user folder, and tells
 * whether such work is going on. Holders share the lock, so parallel runs do not block each other;
 * the query asks for the exclusive one instead. The lock belongs to the open file, so closing its
 * last descriptor gives it up, also when a process ends without releasing it.
 */
#include "depak/library/posix/running_lock.h"

#include <limits.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kLockFileName[] = "running.lock";

bool IsUsableRuntimeFolder(const char *folder) {
  struct stat status;
  return folder && folder[0] == '/' && stat(folder, &status) == 0 && S_ISDIR(status.st_mode) &&
         access(folder, W_OK | X_OK) == 0;
}

bool LockFolderPath(char *path, size_t pathSize) {
  const char *runtimeFolder = getenv("XDG_RUNTIME_DIR");
  int length = IsUsableRuntimeFolder(runtimeFolder)
                   ? snprintf(path, pathSize, "%s/depak", runtimeFolder)
                   : snprintf(path, pathSize, "/tmp/depak-%u", static_cast<unsigned>(geteuid()));
  return length > 0 && static_cast<size_t>(length) < pathSize;
}

// The lock folder opened without following a link, or -1 when it is missing
// (and not to be made) or belongs, even in part, to someone else.
int OpenLockFolder(bool create) {
  char path[PATH_MAX];
  if (!LockFolderPath(path, sizeof path)) return -1;
  if (create && mkdir(path, 0700) != 0 && errno != EEXIST) return -1;
  int folderFd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folderFd < 0) return -1;
  struct stat status;
  // Asked of the open descriptor, not the path, so the folder checked is the one the file is then
  // opened in; a folder that was there before mkdir must pass too.
  if (fstat(folderFd, &status) != 0 || status.st_uid != geteuid() ||
      (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    close(folderFd);
    return -1;
  }
  return folderFd;
}

int OpenLockFile(bool create) {
  int folderFd = OpenLockFolder(create);
  if (folderFd < 0) return -1;
  int flags = create ? O_RDWR | O_CREAT : O_RDONLY;
  int lockFd = openat(folderFd, kLockFileName, flags | O_NOFOLLOW | O_CLOEXEC, 0600);
  close(folderFd);
  return lockFd;
}

int FlockRetrying(int fd, int operation) {
  int result;
  do {
    result = flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

int AcquireRunningLock(void) {
  int lockFd = OpenLockFile(true);
  if (lockFd >= 0 && FlockRetrying(lockFd, LOCK_SH) != 0) {
    close(lockFd);
    return -1;
  }
  return lockFd;
}

void ReleaseRunningLock(int lockFd) {
  if (lockFd >= 0) close(lockFd);
}

int16_t IsArchiveWorkRunning(void) {
  int lockFd = OpenLockFile(false);
  if (lockFd < 0) return 0;
  // An exclusive lock is refused while anyone holds the shared one.
  int16_t running = 0;
  // LOCK_NB makes the query return at once. When the lock is granted, the close below drops it
  // again, and an AcquireRunningLock that came in between just waits.
  if (FlockRetrying(lockFd, LOCK_EX | LOCK_NB) != 0) running = errno == EWOULDBLOCK ? 1 : 0;
  close(lockFd);
  return running;
}
