// The "running" state: every archive operation of this library holds a
// shared lock on a file private to the user while it works, so that any
// process of the same user can tell whether one is under way. Where the file
// lives and how it is guarded: posix/running_lock.h, windows/running_lock.h.
// Work whose lock cannot be had still runs, unseen by IsArchiveWorkRunning.
#pragma once

#include <stdint.h>

// 1 while some process holds the lock shared, else 0 (also when there is no
// lock file or its folder is refused).
int16_t IsArchiveWorkRunning(void);
