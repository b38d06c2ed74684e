#include "depak/library/archive_work.h"

#include <unistd.h>

#include "depak/library/options.h"
#include "depak/library/running_lock.h"

void BeginArchiveWork(const WorkModes *modes, ArchiveWork *work) {
  work->runningLockFd = AcquireRunningLock();
  work->priorityLowered = modes->backgroundMode != 0;
  if (work->priorityLowered) LowerPriority(&work->savedPriority);

  LibraryOptions options;
  ReadLibraryOptions(&options);
  work->engineOptions.compressionLevel = options.compressionLevel;
  work->engineOptions.overwriteByDefault = options.overwriteByDefault;
  bool drawProgress = modes->cursorMode != 0 && isatty(STDERR_FILENO);
  ProgressBarStart(&work->progressBar, STDERR_FILENO, modes->cursorIntervalMs, drawProgress);
  work->engineOptions.progress = drawProgress ? ProgressBarUpdate : nullptr;
  work->engineOptions.progressContext = drawProgress ? &work->progressBar : nullptr;
}

void EndArchiveWork(ArchiveWork *work) {
  ProgressBarFinish(&work->progressBar);
  if (work->priorityLowered) RestorePriority(&work->savedPriority);
  ReleaseRunningLock(work->runningLockFd);
}
