// The errno value that the engine's logic expects for a Windows error code,
// so that a full disk, a missing file or a refused access reads the same on
// every system.
#pragma once

#include <windows.h>

int ErrnoFromSystemError(DWORD error);

// Sets errno from GetLastError() and returns -1, the POSIX way to fail.
int FailFromLastError(void);
