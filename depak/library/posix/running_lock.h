// The running lock on POSIX systems (see ../running_lock.h).
//
// The file is running.lock in $XDG_RUNTIME_DIR/depak when XDG_RUNTIME_DIR is
// an absolute path to a folder we may write, else in /tmp/depak-UID. The
// folder is made with mode 0700 and refused when it is a symbolic link, is not
// owned by us or is writable by group or others, so that no other user can
// plant or hold the lock; the lock file itself must not be a symbolic link.
#pragma once

#include "depak/library/running_lock.h"

// A descriptor holding a shared lock, or -1 when none could be taken.
int AcquireRunningLock(void);

// Releases what AcquireRunningLock gave; -1 is ignored.
void ReleaseRunningLock(int lockFd);
