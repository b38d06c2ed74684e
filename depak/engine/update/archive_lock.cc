/*
 * Makes updates of an archive take turns through a lock file. Take opens the file and tries the
 * lock, pausing between tries until it holds it, fails, is interrupted or runs out of time. The
 * destructor closes whatever Take left open, and removes the file only if the lock was held.
 */
#include "depak/engine/update/archive_lock.h"

#include <errno.h>
#include <unistd.h>

#include <chrono>

#include "depak/engine/interruption.h"
#include "depak/engine/system/lock_file.h"

namespace {

const long kFirstPauseMs = 2;
const long kLongestPauseMs = 100;

}  // namespace

ArchiveLock::~ArchiveLock() {
  if (fd_ < 0) return;
  // Removed while still held: a waiter that then gets this file finds it gone and starts over.
  if (held_ && status_.size == 0 && StillNamed()) RemoveLockFile(path_);
  close(fd_);
}

bool ArchiveLock::StillNamed() const {
  FileStatus named;
  return StatusOfName(path_, &named) == 0 && SameFile(named, status_);
}

bool ArchiveLock::IsLockFile(const FileStatus &status) const {
  return held_ && SameFile(status, status_);
}

LockResult ArchiveLock::Take(const std::string &archivePath, int waitSeconds, int *error) {
  path_ = archivePath + ".lock";
  auto start = std::chrono::steady_clock::now();
  long pause = kFirstPauseMs;
  while (!WorkInterrupted()) {
    bool tryAgain = false;
    if (fd_ < 0) {
      fd_ = OpenLockFile(path_, &status_, &tryAgain);
      if (fd_ < 0 && errno == ELOOP) return LockResult::kNotAFile;
      if (fd_ < 0 && !tryAgain) {
        *error = errno;
        return LockResult::kFailed;
      }
      if (fd_ >= 0 && status_.kind != FileKind::kRegular) return LockResult::kNotAFile;
    }
    if (fd_ >= 0 && TryLockFile(fd_) == 0) {
      // The status from opening may be out of date once the lock is won; it is read again because
      // the destructor goes by its size.
      if (StillNamed() && StatusOfOpenFile(fd_, &status_) == 0) {
        held_ = true;
        return LockResult::kTaken;
      }
      close(fd_);
      fd_ = -1;
      continue;
    }
    if (fd_ >= 0 && errno != EWOULDBLOCK && errno != EINTR) {
      *error = errno;
      return LockResult::kFailed;
    }
    // Checked after a try, so a waitSeconds of 0 still makes one.
    if (std::chrono::steady_clock::now() - start >= std::chrono::seconds(waitSeconds))
      return LockResult::kBusy;
    PauseMilliseconds(pause);
    // Doubles up to the cap: 2, 4, 8, 16, 32, 64, then 100 ms.
    pause = pause * 2 < kLongestPauseMs ? pause * 2 : kLongestPauseMs;
  }
  return LockResult::kInterrupted;
}
