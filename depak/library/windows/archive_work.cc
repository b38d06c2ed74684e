// Archive work on Windows: the engine runs in a worker process (see
// worker_process.h), bounded in memory and watched for progress, with its
// text converted between the caller's ANSI code page and the engine's UTF-8.
#include "depak/library/archive_work.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "depak/library/memory_bounds.h"
#include "depak/library/options.h"
#include "depak/library/password_prompt.h"
#include "depak/library/windows/ansi_text.h"
#include "depak/library/windows/background_priority.h"
#include "depak/library/windows/progress_window.h"
#include "depak/library/windows/running_lock.h"
#include "depak/library/windows/worker_process.h"
#include "depak/result_codes.h"

namespace {

struct ArchiveWork {
  HANDLE runningLock;
  bool priorityLowered;
  SavedPriority savedPriority;
  bool windowStarted;
  ProgressWindow progressWindow;
  DepakEngineOptions engineOptions;  // pass to the worker between Begin and End
  WorkerLimits limits;
};

// The memory the library sees: the machine's, lowered by the address space
// of a process of its width (the worker is of the library's).
uint64_t MachineMemoryBytes() {
  MEMORYSTATUSEX memory = {};
  memory.dwLength = sizeof memory;
  if (!GlobalMemoryStatusEx(&memory)) return 0;
  return memory.ullTotalVirtual < memory.ullTotalPhys ? memory.ullTotalVirtual
                                                      : memory.ullTotalPhys;
}

// Takes the lock, lowers the priority as the modes say, opens the progress
// window in the cursor mode and fills work->engineOptions from the stored
// options and whether the command writes an archive.
void BeginArchiveWork(const WorkModes *modes, bool writing, ArchiveWork *work) {
  work->runningLock = AcquireRunningLock();
  work->priorityLowered = modes->backgroundMode != 0;
  if (work->priorityLowered) LowerPriority(&work->savedPriority);

  LibraryOptions options;
  ReadLibraryOptions(&options);
  DepakEngineOptions *engineOptions = &work->engineOptions;
  engineOptions->compressionLevel = options.compressionLevel;
  engineOptions->overwriteByDefault = options.overwriteByDefault;
  engineOptions->temporary = nullptr;
  engineOptions->temporaryContext = nullptr;
  engineOptions->confine = 0;
  engineOptions->nameCodePage = static_cast<int>(options.nameCodePage);
  engineOptions->standardStreams = 0;
  CommandMemory memory = CommandMemoryFor(MachineMemoryBytes(), options.memoryLimitMb, writing);
  work->limits.memoryBytes = memory.workerBytes;
  engineOptions->compressionMemoryBase = memory.compressionBase;
  work->limits.stallSeconds = options.watchdogSeconds;
  work->limits.lowPriority = modes->backgroundMode != 0;
  work->windowStarted =
      modes->cursorMode != 0 &&
      ProgressWindowStart(&work->progressWindow, modes->cursorIntervalMs, RequestWorkerStop);
  engineOptions->progress = work->windowStarted ? ProgressWindowUpdate : nullptr;
  engineOptions->progressContext = work->windowStarted ? &work->progressWindow : nullptr;
}

// Closes the window, restores the priority and releases the lock.
void EndArchiveWork(ArchiveWork *work) {
  if (work->windowStarted) ProgressWindowFinish(&work->progressWindow);
  if (work->priorityLowered) RestorePriority(&work->savedPriority);
  ReleaseRunningLock(work->runningLock);
}

// The library's own report line, in the caller's code page.
void Report(const char *line, char *output, uint16_t outputSize) {
  if (AnsiFromUtf8(line, output, outputSize) && strlen(output) < outputSize) strcat(output, "\n");
}

// A streamed report's way to the caller: the engine's lines as they are made.
struct StreamedReport {
  DePakReportProc report;
  void *context;
};

// A DepakReportProc over a StreamedReport.
void PassOn(void *context, const char *text, size_t length, int problem) {
  StreamedReport *streamed = static_cast<StreamedReport *>(context);
  // A line longer than a piece can say goes in several.
  const size_t mostPiece = UINT32_MAX;
  do {
    size_t piece = length < mostPiece ? length : mostPiece;
    streamed->report(streamed->context, text, static_cast<uint32_t>(piece),
                     static_cast<int16_t>(problem != 0));
    text += piece;
    length -= piece;
  } while (length > 0);
}

}  // namespace

int16_t RunArchiveCommand(const WorkModes *modes, const char *commandLine, const char *password,
                          char *output, uint16_t outputSize) {
  output[0] = '\0';
  char *command = Utf8FromAnsi(commandLine);
  char *report = static_cast<char *>(malloc(outputSize + 1u));
  // In UTF-8, as the line is and as zip's AES passwords are.
  char *utf8Password = password ? Utf8FromAnsi(password) : nullptr;
  int16_t result = kDepakOutOfMemory;
  if (command && report && (!password || utf8Password)) {
    report[0] = '\0';
    ArchiveWork work;
    BeginArchiveWork(modes, WritesArchive(command), &work);
    work.engineOptions.password = utf8Password;
    result = RunCommandInWorker(command, report, outputSize, &work.engineOptions, &work.limits);
    EndArchiveWork(&work);
    report[outputSize] = '\0';
    AnsiFromUtf8(report, output, outputSize);
  } else {
    Report("no memory for the archive work", output, outputSize);
  }
  if (command) WipeSecret(command, strlen(command));
  if (utf8Password) WipeSecret(utf8Password, strlen(utf8Password));
  free(command);
  free(utf8Password);
  free(report);
  return result;
}

// The command line and the report are UTF-8 here, as the engine's own text.
int16_t StreamArchiveCommand(const WorkModes *modes, const char *commandLine, const char *password,
                             bool standardStreams, DePakReportProc report, void *context) {
  StreamedReport streamed = {report, context};
  ArchiveWork work;
  BeginArchiveWork(modes, WritesArchive(commandLine), &work);
  work.engineOptions.password = password;
  // The worker gets the caller's standard input and output for this call only.
  work.engineOptions.standardStreams = standardStreams ? 1 : 0;
  int16_t result =
      StreamCommandInWorker(commandLine, PassOn, &streamed, &work.engineOptions, &work.limits);
  EndArchiveWork(&work);
  return result;
}

int16_t CheckArchive(const WorkModes *modes, const char *archiveName, int16_t mode) {
  char *name = Utf8FromAnsi(archiveName);
  if (!name) return 0;
  ArchiveWork work;
  BeginArchiveWork(modes, false, &work);
  int16_t readable = CheckArchiveInWorker(name, mode, &work.engineOptions, &work.limits);
  EndArchiveWork(&work);
  free(name);
  return readable == 1 ? 1 : 0;
}
