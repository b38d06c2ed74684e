// Lower priority for archive work in the background mode on Windows. The
// engine runs in the caller's process, so the whole process is lowered, the
// engine's compression threads with it: its background mode lowers the CPU,
// I/O and memory priority of every thread. Where the system refuses that
// mode (Wine does), the priority class alone drops to idle: CPU only. The
// work's end puts back what was changed, whatever its result.
#pragma once

#include <windows.h>

struct SavedPriority {
  bool backgroundBegun;  // this work began the background mode
  DWORD priorityClass;   // the class to put back, or 0 when it was not changed
};

void LowerPriority(SavedPriority *saved);

void RestorePriority(const SavedPriority *saved);
