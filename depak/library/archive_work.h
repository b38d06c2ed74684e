// What surrounds every engine call: the running lock, the background
// priority, the progress bar and the options handed to the engine.
#pragma once

#include <stdint.h>

#include "depak/engine/engine_api.h"
#include "depak/library/background_priority.h"
#include "depak/library/progress_bar.h"
#include "depak/library/worker_process.h"

// The modes the caller set through the entry points.
struct WorkModes {
  int16_t backgroundMode;  // non-zero: lower CPU and I/O priority
  int16_t cursorMode;      // non-zero: progress bar when stderr is a terminal
  uint16_t cursorIntervalMs;
};

struct ArchiveWork {
  int runningLockFd;
  bool priorityLowered;
  SavedPriority savedPriority;
  ProgressBar progressBar;
  DepakEngineOptions engineOptions;  // pass to the worker between Begin and End
  WorkerLimits limits;
};

// Takes the lock, lowers the priority as the modes say and fills
// work->engineOptions and work->limits from the stored options and the
// cursor mode.
void BeginArchiveWork(const WorkModes *modes, ArchiveWork *work);

// Ends the bar, restores the priority and releases the lock.
void EndArchiveWork(ArchiveWork *work);
