#include "depak/library/windows/background_priority.h"

namespace {

// ERROR_PROCESS_MODE_ALREADY_BACKGROUND, which mingw-w64's headers lack.
const DWORD kAlreadyInBackground = 402;

}  // namespace

void LowerPriority(SavedPriority *saved) {
  HANDLE self = GetCurrentProcess();
  saved->priorityClass = 0;
  saved->backgroundBegun = SetPriorityClass(self, PROCESS_MODE_BACKGROUND_BEGIN) != 0;
  // A caller already in the background mode keeps it, and ends it itself.
  if (saved->backgroundBegun || GetLastError() == kAlreadyInBackground) return;
  DWORD current = GetPriorityClass(self);
  if (current != 0 && current != IDLE_PRIORITY_CLASS && SetPriorityClass(self, IDLE_PRIORITY_CLASS))
    saved->priorityClass = current;
}

void RestorePriority(const SavedPriority *saved) {
  HANDLE self = GetCurrentProcess();
  if (saved->backgroundBegun) SetPriorityClass(self, PROCESS_MODE_BACKGROUND_END);
  if (saved->priorityClass != 0) SetPriorityClass(self, saved->priorityClass);
}
