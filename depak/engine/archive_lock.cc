#include "depak/engine/archive_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include "depak/engine/interruption.h"

namespace {

const long kFirstPauseMs = 2;
const long kLongestPauseMs = 100;

double SecondsSince(const struct timespec &start) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec - start.tv_sec) +
         static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}

// A signal cuts the pause short (the handlers do not restart calls).
void Pause(long milliseconds) {
  struct timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000};
  nanosleep(&pause, nullptr);
}

}  // namespace

ArchiveLock::~ArchiveLock() {
  if (fd_ < 0) return;
  // Removed while still held: a waiter that then gets this file finds it gone and starts over.
  if (held_ && info_.st_size == 0 && StillNamed()) unlink(path_.c_str());
  close(fd_);
}

bool ArchiveLock::StillNamed() const {
  struct stat named;
  return lstat(path_.c_str(), &named) == 0 && named.st_dev == info_.st_dev &&
         named.st_ino == info_.st_ino;
}

bool ArchiveLock::IsLockFile(const struct stat &info) const {
  return held_ && info.st_dev == info_.st_dev && info.st_ino == info_.st_ino;
}

LockResult ArchiveLock::Take(const std::string &archivePath, int *error) {
  path_ = archivePath + ".lock";
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  long pause = kFirstPauseMs;
  while (!WorkInterrupted()) {
    if (fd_ < 0) {
      // Read access suffices for flock; a link or a FIFO in the lock's place is never followed
      // or waited on.
      fd_ = open(path_.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                 0666);
      if (fd_ < 0 && errno == ELOOP) return LockResult::kNotAFile;
      if (fd_ < 0 || fstat(fd_, &info_) != 0) {
        *error = errno;
        return LockResult::kFailed;
      }
      if (!S_ISREG(info_.st_mode)) return LockResult::kNotAFile;
    }
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      if (StillNamed() && fstat(fd_, &info_) == 0) {
        held_ = true;
        return LockResult::kTaken;
      }
      close(fd_);
      fd_ = -1;
      continue;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      *error = errno;
      return LockResult::kFailed;
    }
    if (SecondsSince(start) >= kLockWaitSeconds) return LockResult::kBusy;
    Pause(pause);
    pause = pause * 2 < kLongestPauseMs ? pause * 2 : kLongestPauseMs;
  }
  return LockResult::kInterrupted;
}
