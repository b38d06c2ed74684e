// Updates of one archive (a and d) take turns, so that none is lost: each
// holds an exclusive lock (flock, or LockFileEx on Windows) on the lock file "ARCHIVE.lock" beside
// it from reading the old archive to renaming the new one over it, as the settings writer does for
// its file. The holder removes the lock file when it is done; whoever takes a lock checks that the
// file still has that name, so a lock on a file that was removed or replaced in the meantime is
// never trusted.
#pragma once

#include <string>

#include "depak/engine/system/file_status.h"

enum class LockResult { kTaken, kBusy, kInterrupted, kNotAFile, kFailed };

class ArchiveLock {
 public:
  ArchiveLock() = default;
  ~ArchiveLock();  // releases the lock, removing the lock file when it is an empty one
  ArchiveLock(const ArchiveLock &) = delete;
  ArchiveLock &operator=(const ArchiveLock &) = delete;

  // Waits up to waitSeconds for the lock beside archivePath; kFailed with
  // the reason in error.
  LockResult Take(const std::string &archivePath, int waitSeconds, int *error);

  const std::string &path() const { return path_; }
  // True for the lock file itself, which a folder being added may hold.
  bool IsLockFile(const FileStatus &status) const;

 private:
  bool StillNamed() const;

  int fd_ = -1;
  bool held_ = false;
  std::string path_;
  FileStatus status_;
};

// How long a second update waits for the first before giving up as busy.
const int kLockWaitSeconds = 10;
