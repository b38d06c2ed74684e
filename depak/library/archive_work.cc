/*
 * Brackets one piece of archive work. BeginArchiveWork takes the running lock, may lower the
 * priority, turns the stored options into engine options and worker limits, and starts the
 * progress bar; EndArchiveWork undoes this in reverse order. Both work on one ArchiveWork, which
 * must not move between the calls, because progressContext can point into it.
 */
#include "depak/library/archive_work.h"

#include <unistd.h>

#include "depak/library/options.h"
#include "depak/library/running_lock.h"

namespace {

uint64_t MemoryLimitBytes(const LibraryOptions *options) {
  const uint64_t megabyte = 1024 * 1024;
  if (options->memoryLimitMb != 0) return options->memoryLimitMb * megabyte;
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  // sysconf returns -1 on failure, which the cast would turn into a huge number; a failed query
  // gives 0 here and so the floor of 64 MiB below.
  uint64_t half = pages > 0 && pageSize > 0
                      ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 2
                      : 0;
  return half > kLeastMemoryLimitMb * megabyte ? half : kLeastMemoryLimitMb * megabyte;
}

}  // namespace

void BeginArchiveWork(const WorkModes *modes, ArchiveWork *work) {
  work->runningLockFd = AcquireRunningLock();
  work->priorityLowered = modes->backgroundMode != 0;
  if (work->priorityLowered) LowerPriority(&work->savedPriority);

  LibraryOptions options;
  ReadLibraryOptions(&options);
  work->engineOptions.compressionLevel = options.compressionLevel;
  work->engineOptions.overwriteByDefault = options.overwriteByDefault;
  work->engineOptions.temporary = nullptr;
  work->engineOptions.temporaryContext = nullptr;
  work->engineOptions.confine = 0;
  work->limits.memoryBytes = MemoryLimitBytes(&options);
  work->limits.stallSeconds = options.watchdogSeconds;
  bool drawProgress = modes->cursorMode != 0 && isatty(STDERR_FILENO);
  // Started even when it will not draw, since EndArchiveWork finishes the bar in either case.
  ProgressBarStart(&work->progressBar, STDERR_FILENO, modes->cursorIntervalMs, drawProgress);
  work->engineOptions.progress = drawProgress ? ProgressBarUpdate : nullptr;
  work->engineOptions.progressContext = drawProgress ? &work->progressBar : nullptr;
}

void EndArchiveWork(ArchiveWork *work) {
  ProgressBarFinish(&work->progressBar);
  if (work->priorityLowered) RestorePriority(&work->savedPriority);
  ReleaseRunningLock(work->runningLockFd);
}
