// Archive work on POSIX systems: the engine runs in a worker process (see
// worker_process.h), bounded in memory and watched for progress.
#include "depak/library/archive_work.h"

#include <stddef.h>
#include <unistd.h>

#include "depak/engine/engine_api.h"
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

const uint64_t kMegabyte = 1024 * 1024;

// What any reading of an archive that the formats' own tools wrote with
// their defaults needs, with room for the threads' buffers (see
// doc/DEPAK.DLL.3): a loop that grows without end stops here.
const uint64_t kReadingMemoryBytes = 1024 * kMegabyte;

// The bound of a command that writes an archive, when none is set: half
// the physical memory, from which the compression threads are counted.
uint64_t WritingMemoryBytes() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  uint64_t half = pages > 0 && pageSize > 0
                      ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 2
                      : 0;
  return half > kLeastMemoryLimitMb * kMegabyte ? half : kLeastMemoryLimitMb * kMegabyte;
}

// True for a command line whose command writes an archive (a, d): its
// first word, as the engine reads it. Anything else only reads.
bool WritesArchive(const char *commandLine) {
  const unsigned char *at = reinterpret_cast<const unsigned char *>(commandLine);
  while (*at >= 0x01 && *at <= 0x20) ++at;
  char letter = static_cast<char>(at[0] | 0x20);
  return (letter == 'a' || letter == 'd') && (at[1] == '\0' || at[1] <= 0x20);
}

uint64_t MemoryLimitBytes(const LibraryOptions *options, bool writing) {
  if (options->memoryLimitMb != 0) return options->memoryLimitMb * kMegabyte;
  uint64_t writingBytes = WritingMemoryBytes();
  if (writing) return writingBytes;
  return writingBytes < kReadingMemoryBytes ? writingBytes : kReadingMemoryBytes;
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
  work->limits.memoryBytes = MemoryLimitBytes(&options, writing);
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
