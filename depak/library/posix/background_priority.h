// Lower CPU and I/O priority for archive work in the background mode.
//
// Both priorities belong to the calling thread, which is the one that runs the
// engine. An unprivileged process cannot lower its nice value again, so after
// the work it keeps the raised one; the I/O priority is always restored.
#pragma once

struct SavedPriority {
  bool niceRaised;
  int nice;
  bool ioPriorityChanged;
  int ioPriority;
};

// Nice value to at least 10 and at least the current plus 10, capped at 19;
// I/O class idle, or best effort level 7 where idle is refused.
void LowerPriority(SavedPriority *saved);

// Puts back what LowerPriority changed, as far as the process may.
void RestorePriority(const SavedPriority *saved);
