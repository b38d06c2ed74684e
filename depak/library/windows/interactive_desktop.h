// Whether this process can show windows to a user at all.
#pragma once

// True when the process's window station is visible (WSF_VISIBLE): false for
// a service or any other process without an interactive desktop.
bool HasInteractiveDesktop(void);
