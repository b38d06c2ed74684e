// The running lock on Windows (see ../running_lock.h): a shared LockFileEx
// on the first byte of running.lock in %LOCALAPPDATA%\depak, which only its
// user may write, so that no other user can hold or plant it; a named mutex
// would sit in a namespace that other users of the session can also create
// names in. The lock goes with the handle, also when a process dies. A folder
// or file that is a link (a reparse point) is refused.
#pragma once

#include <windows.h>

#include "depak/library/running_lock.h"

// A handle holding the shared lock, or INVALID_HANDLE_VALUE when none could
// be taken.
HANDLE AcquireRunningLock(void);

// Releases what AcquireRunningLock gave; INVALID_HANDLE_VALUE is ignored.
void ReleaseRunningLock(HANDLE lock);
