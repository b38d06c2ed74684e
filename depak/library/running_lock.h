// The "running" lock: a lock file that every archive operation of this
// library holds shared while it works, so that any process of the same user
// can tell whether one is under way.
//
// The file is running.lock in $XDG_RUNTIME_DIR/depak when XDG_RUNTIME_DIR is
// an absolute path to a folder we may write, else in /tmp/depak-UID. The
// folder is made with mode 0700 and refused when it is a symbolic link, is not
// owned by us or is writable by group or others, so that no other user can
// plant or hold the lock; the lock file itself must not be a symbolic link.
// Work whose lock cannot be had still runs, unseen by IsArchiveWorkRunning.
#pragma once

#include <stdint.h>

// A descriptor holding a shared lock, or -1 when none could be taken.
int AcquireRunningLock(void);

// Releases what AcquireRunningLock gave; -1 is ignored.
void ReleaseRunningLock(int lockFd);

// 1 while some process holds the lock shared, else 0 (also when there is no
// lock file or its folder is refused).
int16_t IsArchiveWorkRunning(void);
