// Archive work on POSIX systems: the engine runs in a worker process (see
// worker_process.h), bounded in memory and watched for progress.
#include "depak/library/archive_work.h"

#include <stddef.h>
#include <unistd.h>

#include "depak/engine/engine_api.h"
#include "depak/library/memory_bounds.h"
#include "depak/library/options.h"
#include "depak/library/posix/background_priority.h"
#include "depak/library/posix/progress_bar.h"
#include "depak/library/posix/running_lock.h"
#include "depak/library/posix/worker_process.h"

namespace {

struct ArchiveWork {
  int runningLockFd;
  bool priorityLowered;
  SavedPriority savedPriority;
  ProgressBar progressBar;
  DepakEngineOptions engineOptions;  // pass to the worker between Begin and End
  WorkerLimits limits;
};

// The machine's memory; 0 when the system does not say.
uint64_t MachineMemoryBytes() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize)
                                   : 0;
}

// Takes the lock, lowers the priority as the modes say and fills
// work->engineOptions and work->limits from the stored options, the cursor
// mode and whether the command writes an archive.
void BeginArchiveWork(const WorkModes *modes, bool writing, ArchiveWork *work) {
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
  work->engineOptions.nameCodePage = static_cast<int>(options.nameCodePage);
  work->engineOptions.standardStreams = 0;
  CommandMemory memory = CommandMemoryFor(MachineMemoryBytes(), options.memoryLimitMb, writing);
  work->limits.memoryBytes = memory.workerBytes;
  work->engineOptions.compressionMemoryBase = memory.compressionBase;
  work->limits.stallSeconds = options.watchdogSeconds;
  bool drawProgress = modes->cursorMode != 0 && isatty(STDERR_FILENO);
  ProgressBarStart(&work->progressBar, STDERR_FILENO, modes->cursorIntervalMs, drawProgress);
  work->engineOptions.progress = drawProgress ? ProgressBarUpdate : nullptr;
  work->engineOptions.progressContext = drawProgress ? &work->progressBar : nullptr;
}

// Ends the bar, restores the priority and releases the lock.
void EndArchiveWork(ArchiveWork *work) {
  ProgressBarFinish(&work->progressBar);
  if (work->priorityLowered) RestorePriority(&work->savedPriority);
  ReleaseRunningLock(work->runningLockFd);
}

// A streamed run's bar waits this long: work that ends sooner shows none.
const uint16_t kStreamedBarDelayMs = 1000;

// A streamed report's way to the caller, past the bar when one is drawn:
// the bar and the report may share a terminal.
struct StreamedReport {
  ProgressBar *bar;
  DePakReportProc report;
  void *context;
};

void PassOn(void *context, const char *text, size_t length, int problem) {
  StreamedReport *streamed = static_cast<StreamedReport *>(context);
  ProgressBarErase(streamed->bar);
  streamed->report(streamed->context, text, static_cast<uint32_t>(length),
                   static_cast<int16_t>(problem != 0));
}

}  // namespace

int16_t RunArchiveCommand(const WorkModes *modes, const char *commandLine, const char *password,
                          char *output, uint16_t outputSize) {
  ArchiveWork work;
  BeginArchiveWork(modes, WritesArchive(commandLine), &work);
  work.engineOptions.password = password;
  int16_t result =
      RunCommandInWorker(commandLine, output, outputSize, &work.engineOptions, &work.limits);
  EndArchiveWork(&work);
  return result;
}

int16_t StreamArchiveCommand(const WorkModes *modes, const char *commandLine, const char *password,
                             bool standardStreams, DePakReportProc report, void *context) {
  ArchiveWork work;
  BeginArchiveWork(modes, WritesArchive(commandLine), &work);
  work.engineOptions.password = password;
  work.engineOptions.standardStreams = standardStreams ? 1 : 0;
  ProgressBarDelay(&work.progressBar, kStreamedBarDelayMs);
  StreamedReport streamed = {&work.progressBar, report, context};
  ReportSink sink = {PassOn, &streamed};
  int16_t result = StreamCommandInWorker(commandLine, &sink, &work.engineOptions, &work.limits);
  EndArchiveWork(&work);
  return result;
}

int16_t CheckArchive(const WorkModes *modes, const char *archiveName, int16_t mode) {
  ArchiveWork work;
  BeginArchiveWork(modes, false, &work);
  int16_t readable = CheckArchiveInWorker(archiveName, mode, &work.engineOptions, &work.limits);
  EndArchiveWork(&work);
  return readable ? 1 : 0;
}
