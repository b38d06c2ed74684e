#include "depak/library/windows/worker_process.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include "depak/library/report_line.h"
#include "depak/library/windows/worker_start.h"
#include "depak/library/windows/worker_temporaries.h"
#include "depak/library/worker_messages.h"
#include "depak/result_codes.h"

namespace {

const DWORD kTickMs = 100;
// Less than this read and written in one tick is no progress.
const ULONGLONG kProgressBytesPerTick = 1024;
// After a stop was asked, the worker has this long to stop cleanly.
const ULONGLONG kStopGraceMs = 10000;
// The exit code that the library gives a worker it ends itself.
const UINT kKilledExitCode = 0xDEAD;

// The stop event of the work that runs now, for Cancel and the console's handler.
HANDLE volatile g_stopEvent = nullptr;
volatile LONG g_stopAsked = 0;

struct WorkerWatch {
  StartedWorker worker;
  bool overMemory;
  TemporaryList temporaries;
  WorkerMessages messages;
  bool stalled;
  bool killedAfterStop;
  bool brokenChannel;
  DWORD exitCode;
};

void AskStop(void) {
  InterlockedExchange(&g_stopAsked, 1);
  HANDLE event = g_stopEvent;
  if (event) SetEvent(event);
}

// The console's Ctrl-C, Ctrl-Break and close reach the caller, whose default
// would end it at once and leave the worker's temporaries: while the worker
// runs they ask it to stop instead, as SIGINT does on Linux.
BOOL WINAPI OnConsoleEvent(DWORD) {
  AskStop();
  return TRUE;
}

// The memory the worker holds: committed, or (where the system counts no
// commit of another process, as Wine) resident. The job bounds it where the
// system keeps job limits; this look at each tick ends it where the system
// does not (Wine), as the bound of the job would.
SIZE_T HeldBytes(HANDLE process) {
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof counters;
  if (!K32GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&counters),
                               sizeof counters))
    return 0;
  return counters.PrivateUsage > counters.WorkingSetSize ? counters.PrivateUsage
                                                         : counters.WorkingSetSize;
}

ULONGLONG InputOutputBytes(HANDLE process) {
  IO_COUNTERS counters;
  if (!GetProcessIoCounters(process, &counters)) return 0;
  return counters.ReadTransferCount + counters.WriteTransferCount;
}

// Where the system keeps no I/O counters (Wine gives zeros), the worker's
// progress messages are what the watchdog sees.
bool IoCountersKept(void) {
  IO_COUNTERS own;
  return GetProcessIoCounters(GetCurrentProcess(), &own) &&
         own.ReadTransferCount + own.WriteTransferCount + own.OtherTransferCount > 0;
}

// Reads what the channel holds now; false once it is closed (the worker ended).
bool ReadChannel(WorkerWatch *watch, bool *gotSome) {
  *gotSome = false;
  for (;;) {
    DWORD waiting = 0;
    if (!PeekNamedPipe(watch->worker.channel, nullptr, 0, nullptr, &waiting, nullptr)) return false;
    if (waiting == 0) return true;
    size_t room;
    char *into = MessageRoom(&watch->messages, &room);
    DWORD got = 0;
    DWORD wanted = waiting < room ? waiting : static_cast<DWORD>(room);
    if (!ReadFile(watch->worker.channel, into, wanted, &got, nullptr)) return false;
    *gotSome = *gotSome || got > 0;
    if (!TakeMessages(&watch->messages, got)) {
      watch->brokenChannel = true;
      TerminateJobObject(watch->worker.job, kKilledExitCode);
      return false;
    }
  }
}

// Watches the worker for its whole life, its result message included: the
// watchdog and a stop asked hold until the process has ended.
void Watch(WorkerWatch *watch, const WorkerLimits *limits) {
  ULONGLONG lastProgress = GetTickCount64();
  ULONGLONG stopSeen = 0;
  ULONGLONG lastBytes = 0;
  bool channelOpen = true;
  bool killed = false;
  for (;;) {
    bool ended = WaitForSingleObject(watch->worker.process, kTickMs) == WAIT_OBJECT_0;
    bool gotSome = false;
    if (channelOpen) channelOpen = ReadChannel(watch, &gotSome);
    if (ended) break;
    ULONGLONG now = GetTickCount64();
    ULONGLONG bytes = InputOutputBytes(watch->worker.process);
    if (gotSome || bytes >= lastBytes + kProgressBytesPerTick) lastProgress = now;
    lastBytes = bytes;
    if (g_stopAsked && stopSeen == 0) stopSeen = now;
    if (killed) continue;
    if (HeldBytes(watch->worker.process) > limits->memoryBytes) {
      watch->overMemory = true;
    } else if (now - lastProgress > static_cast<ULONGLONG>(limits->stallSeconds) * 1000) {
      watch->stalled = true;
    } else if (stopSeen != 0 && now - stopSeen > kStopGraceMs) {
      watch->killedAfterStop = true;
    } else {
      continue;
    }
    TerminateJobObject(watch->worker.job, kKilledExitCode);
    killed = true;
  }
  if (!GetExitCodeProcess(watch->worker.process, &watch->exitCode))
    watch->exitCode = kKilledExitCode;
}

bool IsOutOfMemoryCode(DWORD code) {
  return code == static_cast<DWORD>(STATUS_NO_MEMORY) || code == 0xC000012DUL /* commitment */;
}

// The result of a worker that did not finish, and the line that says why.
int16_t JudgeUnfinished(const WorkerWatch *watch, const WorkerLimits *limits, char *line,
                        size_t lineSize) {
  unsigned long long megabytes = limits->memoryBytes >> 20;
  const WorkerMessages &said = watch->messages;
  if ((said.cutShort && said.cutShortResult == kDepakOutOfMemory) || watch->overMemory ||
      IsOutOfMemoryCode(watch->exitCode)) {
    snprintf(line, lineSize, "the archive work ran out of memory (bound %llu MB)", megabytes);
    return kDepakOutOfMemory;
  }
  if (said.cutShort) {
    snprintf(line, lineSize, "the archive work was ended inside the archive library");
    return kDepakWorkFailed;
  }
  if (watch->stalled) {
    snprintf(line, lineSize, "the archive work made no progress for %u seconds and was stopped",
             limits->stallSeconds);
    return kDepakWorkStalled;
  }
  if (watch->killedAfterStop || g_stopAsked) {
    snprintf(line, lineSize, "interrupted; the work was stopped and undone");
    return kDepakInterrupted;
  }
  if (watch->exitCode >= 0xC0000000UL) {
    snprintf(line, lineSize, "the archive work crashed (exception 0x%08lX)",
             static_cast<unsigned long>(watch->exitCode));
    return kDepakWorkFailed;
  }
  snprintf(line, lineSize, "the archive work ended without a result");
  return kDepakWorkFailed;
}

struct LeftAloneReport {
  char *output;
  uint16_t outputSize;
};

void ReportLeftAlone(void *context, const char *path) {
  LeftAloneReport *report = static_cast<LeftAloneReport *>(context);
  if (!report->output) return;
  char line[1024];
  snprintf(line, sizeof line, "left alone a temporary that the worker named: %s", path);
  AppendReportLine(report->output, report->outputSize, line);
}

// Runs the worker until it ends; the report of a run is copied to output.
// False, with problem, when it cannot be started.
bool RunWorker(const WorkerRequest *request, const DepakEngineOptions *options,
               const WorkerLimits *limits, WorkerWatch *watch, char *output, uint16_t outputSize,
               char *problem, size_t problemSize, DepakReportProc reportText = nullptr,
               void *reportContext = nullptr) {
  memset(watch, 0, sizeof *watch);
  watch->messages.reportText = reportText;
  watch->messages.reportContext = reportContext;
  watch->messages.options = options;
  watch->messages.temporary = NoteTemporaryMessage;
  watch->messages.temporaryContext = &watch->temporaries;
  FILETIME begun;
  GetSystemTimeAsFileTime(&begun);
  InterlockedExchange(&g_stopAsked, 0);
  bool handlerSet = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
  if (!StartWorker(request, limits->memoryBytes, &watch->worker, problem, problemSize)) {
    if (handlerSet) SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    return false;
  }
  g_stopEvent = watch->worker.stop;
  // A stop asked before the event was there counts too.
  if (g_stopAsked) SetEvent(watch->worker.stop);
  Watch(watch, limits);
  g_stopEvent = nullptr;
  if (handlerSet) SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  if (output) {
    memcpy(output, watch->worker.report, outputSize + 1u);
    output[outputSize] = '\0';
  }
  LeftAloneReport report = {output, outputSize};
  RemoveTemporaries(&watch->temporaries, begun, ReportLeftAlone, &report);
  StopWorker(&watch->worker);
  return true;
}

}  // namespace

void RequestWorkerStop(void) { AskStop(); }

namespace {

// What a run or a stream of commandLine asks of the worker; the caller sets
// where its report goes.
WorkerRequest CommandRequest(WorkerTask task, const char *commandLine,
                             const DepakEngineOptions *options, const WorkerLimits *limits) {
  WorkerRequest request = {task,
                           commandLine,
                           0,
                           options->compressionLevel,
                           options->overwriteByDefault,
                           options->progress != nullptr || !IoCountersKept(),
                           0,
                           limits->lowPriority,
                           options->password,
                           options->nameCodePage,
                           false};
  return request;
}

}  // namespace

int16_t RunCommandInWorker(const char *commandLine, char *output, uint16_t outputSize,
                           const DepakEngineOptions *options, const WorkerLimits *limits) {
  output[0] = '\0';
  WorkerRequest request = CommandRequest(WorkerTask::kRun, commandLine, options, limits);
  request.outputSize = outputSize;
  WorkerWatch watch;
  char problem[1024];
  if (!RunWorker(&request, options, limits, &watch, output, outputSize, problem, sizeof problem)) {
    AppendReportLine(output, outputSize, problem);
    return kDepakEngineUnavailable;
  }
  if (watch.messages.hasResult && watch.exitCode == 0) return watch.messages.result;
  char line[256];
  int16_t result = JudgeUnfinished(&watch, limits, line, sizeof line);
  AppendReportLine(output, outputSize, line);
  return result;
}

namespace {

// The library's own line, after whatever the worker left unfinished.
void StreamLine(DepakReportProc report, void *context, bool lineOpen, const char *line) {
  if (lineOpen) report(context, "\n", 1, 1);
  report(context, line, strlen(line), 1);
  report(context, "\n", 1, 1);
}

}  // namespace

int16_t StreamCommandInWorker(const char *commandLine, DepakReportProc report, void *context,
                              const DepakEngineOptions *options, const WorkerLimits *limits) {
  WorkerRequest request = CommandRequest(WorkerTask::kStream, commandLine, options, limits);
  request.standardStreams = options->standardStreams == 1;
  WorkerWatch watch;
  char problem[1024];
  if (!RunWorker(&request, options, limits, &watch, nullptr, 0, problem, sizeof problem, report,
                 context)) {
    StreamLine(report, context, false, problem);
    return kDepakEngineUnavailable;
  }
  if (watch.messages.hasResult && watch.exitCode == 0) return watch.messages.result;
  char line[256];
  int16_t result = JudgeUnfinished(&watch, limits, line, sizeof line);
  StreamLine(report, context, watch.messages.lineOpen, line);
  return result;
}

int16_t CheckArchiveInWorker(const char *archiveName, int16_t mode,
                             const DepakEngineOptions *options, const WorkerLimits *limits) {
  WorkerRequest request = {WorkerTask::kCheck,   archiveName, 0,      0, 0, !IoCountersKept(),
                           mode,                 limits->lowPriority, nullptr,
                           options->nameCodePage, false};
  WorkerWatch watch;
  char problem[1024];
  bool ran = RunWorker(&request, nullptr, limits, &watch, nullptr, 0, problem, sizeof problem);
  return ran && watch.messages.hasResult && watch.exitCode == 0 && watch.messages.result == 1 ? 1
                                                                                              : 0;
}
