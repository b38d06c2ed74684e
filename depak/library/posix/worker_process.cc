#include "depak/library/posix/worker_process.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "depak/common/write_all.h"
#include "depak/library/posix/worker_launch.h"
#include "depak/library/posix/worker_signals.h"
#include "depak/library/posix/worker_temporaries.h"
#include "depak/library/report_line.h"
#include "depak/library/worker_messages.h"
#include "depak/result_codes.h"
#include "depak/worker/worker_protocol.h"

namespace {

const int kTickMs = 250;
// Less than this read and written in one tick is no progress: a sanitizer's
// allocator, for one, reads /proc/self/statm all the time.
const uint64_t kProgressBytesPerTick = 1024;
// After a signal was passed on, the worker has this long to stop cleanly.
const int64_t kSignalGraceMs = 10000;
// Messages come in bursts (two for each file extracted): pausing this long
// after a read lets the next read take many, instead of a wake-up for each.
const long kGatherNs = 2 * 1000 * 1000;
// Descriptors handed to the worker sit above its 3 and 4, so that placing
// one never overwrites the other.
const int kFirstHandedFd = 10;

struct WorkerWatch {
  pid_t pid;
  int channelFd;
  WorkerTemporaries temporaries;
  WorkerMessages messages;
  bool stalled;
  bool killedAfterSignal;
  bool brokenChannel;
  bool statusKnown;
  int status;
};

int64_t NowMs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// The bytes the worker has read and written so far, from /proc/PID/io; 0
// when that cannot be read (then only its messages count as progress).
uint64_t InputOutputBytes(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/io", static_cast<int>(pid));
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[512];
  ssize_t length = read(fd, text, sizeof text - 1);
  close(fd);
  if (length <= 0) return 0;
  text[length] = '\0';
  unsigned long long readBytes = 0, writtenBytes = 0;
  if (sscanf(text, "rchar: %llu wchar: %llu", &readBytes, &writtenBytes) != 2) return 0;
  return readBytes + writtenBytes;
}

bool ProcIoReadable(void) { return access("/proc/self/io", R_OK) == 0; }

// False once the channel is closed: the worker has ended. *full: the read
// took all the room there was, so more is likely waiting.
bool ReadChannel(WorkerWatch *watch, bool *full) {
  size_t room;
  char *into = MessageRoom(&watch->messages, &room);
  ssize_t got = read(watch->channelFd, into, room);
  if (got < 0) return errno == EINTR || errno == EAGAIN;
  if (got == 0) return false;
  *full = static_cast<size_t>(got) == room;
  if (TakeMessages(&watch->messages, static_cast<size_t>(got))) return true;
  watch->brokenChannel = true;
  kill(watch->pid, SIGKILL);
  return false;
}

// False when the worker still runs after timeoutMs; true once it ended, or
// when that cannot be watched (the wait that follows then blocks).
bool AwaitEnd(pid_t pid, int64_t timeoutMs) {
  int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidFd < 0) return true;
  int64_t deadline = NowMs() + timeoutMs;
  int ready;
  do {
    struct pollfd end = {pidFd, POLLIN, 0};
    int64_t left = deadline - NowMs();
    ready = left <= 0 ? 0 : poll(&end, 1, static_cast<int>(left));
  } while (ready < 0 && errno == EINTR);
  close(pidFd);
  return ready != 0;
}

void Watch(WorkerWatch *watch, const WorkerLimits *limits) {
  int64_t lastProgress = NowMs();
  int64_t signalSeen = -1;
  uint64_t lastBytes = 0;
  bool killed = false;
  // The result is the last message; the channel's end (the worker's) is
  // awaited under the same watchdog, counted from the result.
  for (;;) {
    struct pollfd channel = {watch->channelFd, POLLIN, 0};
    bool hadResult = watch->messages.hasResult;
    bool starting = !watch->messages.foldersClosed;
    int ready = poll(&channel, 1, kTickMs);
    int64_t now = NowMs();
    if (ready > 0) {
      bool full = false;
      if (!ReadChannel(watch, &full)) break;
      if (!hadResult) lastProgress = now;
      // The end of the folder list ends the worker's start: what comes next
      // may be the result of a short command, which a pause would only delay.
      bool started = starting && watch->messages.foldersClosed;
      struct timespec gather = {0, kGatherNs};
      if (!watch->messages.hasResult && !full && !started) nanosleep(&gather, nullptr);
    } else if (!watch->messages.hasResult) {
      // A quiet tick: did the worker read or write meanwhile?
      uint64_t bytes = InputOutputBytes(watch->pid);
      if (bytes >= lastBytes + kProgressBytesPerTick) lastProgress = now;
      lastBytes = bytes;
    }
    if (ForwardedSignal() != 0 && signalSeen < 0) signalSeen = now;
    if (killed) continue;
    if (now - lastProgress > static_cast<int64_t>(limits->stallSeconds) * 1000) {
      watch->stalled = true;
    } else if (signalSeen >= 0 && now - signalSeen > kSignalGraceMs) {
      watch->killedAfterSignal = true;
    } else {
      continue;
    }
    kill(watch->pid, SIGKILL);
    killed = true;
  }
  StopForwarding();
  // A worker that closed its channel has as long again to end.
  if (!killed && !AwaitEnd(watch->pid, static_cast<int64_t>(limits->stallSeconds) * 1000)) {
    kill(watch->pid, SIGKILL);
    if (!watch->messages.hasResult) watch->stalled = true;
  }
  pid_t waited;
  do {
    waited = waitpid(watch->pid, &watch->status, 0);
  } while (waited < 0 && errno == EINTR);
  // A caller that ignores SIGCHLD or reaps every child leaves no status.
  watch->statusKnown = waited == watch->pid;
}

bool EndedBySignal(const WorkerWatch *watch, int signal) {
  return watch->statusKnown && WIFSIGNALED(watch->status) && WTERMSIG(watch->status) == signal;
}

// The result of a worker that did not finish, and the line that says why.
int16_t JudgeUnfinished(const WorkerWatch *watch, const WorkerLimits *limits, char *line,
                        size_t lineSize) {
  unsigned long long megabytes = limits->memoryBytes >> 20;
  if (watch->messages.cutShort && watch->messages.cutShortResult == kDepakOutOfMemory) {
    snprintf(line, lineSize, "the archive work ran out of memory (bound %llu MB)", megabytes);
    return kDepakOutOfMemory;
  }
  if (watch->messages.cutShort && watch->messages.cutShortResult == kDepakDamagedArchive) {
    snprintf(line, lineSize, "damaged archive: it asks for more memory than any archive needs");
    return kDepakDamagedArchive;
  }
  if (watch->messages.cutShort) {
    snprintf(line, lineSize, "the archive work was ended inside the archive library");
    return kDepakWorkFailed;
  }
  if (watch->stalled) {
    snprintf(line, lineSize, "the archive work made no progress for %u seconds and was stopped",
             limits->stallSeconds);
    return kDepakWorkStalled;
  }
  if (watch->killedAfterSignal || EndedBySignal(watch, SIGINT) || EndedBySignal(watch, SIGTERM) ||
      EndedBySignal(watch, SIGHUP) || ForwardedSignal() != 0) {
    snprintf(line, lineSize, "interrupted by a signal; the work was stopped and undone");
    return kDepakInterrupted;
  }
  if (EndedBySignal(watch, SIGKILL)) {
    snprintf(line, lineSize, "the archive work was killed by the system (out of memory?)");
    return kDepakOutOfMemory;
  }
  if (watch->statusKnown && WIFSIGNALED(watch->status)) {
    snprintf(line, lineSize, "the archive work crashed (%s)", strsignal(WTERMSIG(watch->status)));
    return kDepakWorkFailed;
  }
  snprintf(line, lineSize, "the archive work ended without a result");
  return kDepakWorkFailed;
}

// A descriptor at kFirstHandedFd or above, close-on-exec, in place of fd.
int Raised(int fd) {
  if (fd < 0) return -1;
  int raised = fcntl(fd, F_DUPFD_CLOEXEC, kFirstHandedFd);
  close(fd);
  return raised;
}

// A pipe that holds password, for the worker to read: its read end, or -1.
// The pipe's buffer takes it whole (a page at least), so nothing waits.
int PasswordPipe(const char *password) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  size_t length = strlen(password);
  bool written = length <= kMostPasswordBytes && WriteAll(ends[1], password, length);
  close(ends[1]);
  int readEnd = Raised(ends[0]);
  if (!written && readEnd >= 0) {
    close(readEnd);
    errno = EMSGSIZE;
    return -1;
  }
  return readEnd;
}

// Runs the worker with arguments until it ends. False, with problem, when
// it cannot be started.
bool RunWorker(const char *const *arguments, int reportFd, const DepakEngineOptions *options,
               const ReportSink *sink, const WorkerLimits *limits, WorkerWatch *watch,
               char *problem, size_t problemSize) {
  bool standardStreams = options && options->standardStreams == 1;
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) {
    snprintf(problem, problemSize, "cannot start the archive worker: %s", strerror(errno));
    return false;
  }
  int writeEnd = Raised(channel[1]);
  int passwordFd = options && options->password ? PasswordPipe(options->password) : -1;
  if (options && options->password && passwordFd < 0) {
    close(channel[0]);
    if (writeEnd >= 0) close(writeEnd);
    snprintf(problem, problemSize, "cannot start the archive worker: %s", strerror(errno));
    return false;
  }
  WorkerStart start = {arguments,           writeEnd,   reportFd,
                       limits->memoryBytes, passwordFd, standardStreams};
  SignalForwarding forwarding;
  BeginSignalForwarding(&forwarding);
  memset(watch, 0, sizeof *watch);
  BeginTemporaries(&watch->temporaries);
  watch->channelFd = channel[0];
  watch->messages.options = options;
  watch->messages.temporary = NoteWorkerTemporary;
  watch->messages.temporaryContext = &watch->temporaries;
  if (sink) {
    watch->messages.reportText = sink->write;
    watch->messages.reportContext = sink->context;
  }
  watch->pid = writeEnd < 0 ? -1 : StartWorker(&start, problem, problemSize);
  if (writeEnd >= 0) close(writeEnd);
  if (passwordFd >= 0) close(passwordFd);
  bool started = watch->pid > 0;
  if (started) {
    ForwardSignalsTo(watch->pid);
    Watch(watch, limits);
  } else if (writeEnd < 0) {
    snprintf(problem, problemSize, "cannot start the archive worker: %s", strerror(errno));
  }
  EndSignalForwarding(&forwarding);
  close(channel[0]);
  return started;
}

const char kLeftAloneLine[] = "not removed, not a temporary of this command: ";

struct ReportSpace {
  char *output;
  uint16_t outputSize;
};

void TellLeftAlone(void *context, const char *path) {
  const ReportSpace *space = static_cast<const ReportSpace *>(context);
  char line[kMessageLimit + 64];
  snprintf(line, sizeof line, "%s%s", kLeftAloneLine, path);
  AppendReportLine(space->output, space->outputSize, line);
}

void FormatNumber(char *text, size_t textSize, unsigned long long number) {
  snprintf(text, textSize, "%llu", number);
}

}  // namespace

int16_t RunCommandInWorker(const char *commandLine, char *output, uint16_t outputSize,
                           const DepakEngineOptions *options, const WorkerLimits *limits) {
  output[0] = '\0';
  int reportFd = Raised(memfd_create("depak-report", MFD_CLOEXEC));
  if (reportFd < 0 || ftruncate(reportFd, outputSize + 1) != 0) {
    if (reportFd >= 0) close(reportFd);
    AppendReportLine(output, outputSize,
                     "cannot start the archive worker: no memory for its report");
    return kDepakOutOfMemory;
  }
  char memory[24], level[8], overwrite[8], size[8], codePage[8];
  FormatNumber(memory, sizeof memory, limits->memoryBytes);
  snprintf(level, sizeof level, "%d", options->compressionLevel);
  snprintf(overwrite, sizeof overwrite, "%d", options->overwriteByDefault);
  FormatNumber(size, sizeof size, outputSize);
  snprintf(codePage, sizeof codePage, "%d", options->nameCodePage);
  // Without /proc, progress messages are what the watchdog sees; a worker
  // that holds a password is not dumpable, and its /proc entries are then
  // closed to the caller as well.
  bool progress = options->progress != nullptr || !ProcIoReadable() || options->password;
  const char *arguments[] = {kWorkerRun, memory,   level,       overwrite, progress ? "1" : "0",
                             size,       codePage, commandLine, nullptr};
  WorkerWatch watch;
  char problem[PATH_MAX + 128];
  if (!RunWorker(arguments, reportFd, options, nullptr, limits, &watch, problem, sizeof problem)) {
    close(reportFd);
    AppendReportLine(output, outputSize, problem);
    RemoveTemporaries(&watch.temporaries, nullptr, nullptr);
    return kDepakEngineUnavailable;
  }
  void *report = mmap(nullptr, outputSize + 1u, PROT_READ, MAP_SHARED, reportFd, 0);
  close(reportFd);
  if (report != MAP_FAILED) {
    memcpy(output, report, outputSize + 1u);
    munmap(report, outputSize + 1u);
  }
  output[outputSize] = '\0';
  int16_t result = watch.messages.result;
  if (!watch.messages.hasResult) {
    char line[256];
    result = JudgeUnfinished(&watch, limits, line, sizeof line);
    AppendReportLine(output, outputSize, line);
  }
  ReportSpace space = {output, outputSize};
  RemoveTemporaries(&watch.temporaries, TellLeftAlone, &space);
  return result;
}

namespace {

// The library's own line, after whatever the worker left unfinished.
void SinkLine(const ReportSink *sink, bool lineOpen, const char *line) {
  if (lineOpen) sink->write(sink->context, "\n", 1, 1);
  sink->write(sink->context, line, strlen(line), 1);
  sink->write(sink->context, "\n", 1, 1);
}

struct StreamSpace {
  const ReportSink *sink;
  bool lineOpen;
};

void TellLeftAloneToSink(void *context, const char *path) {
  StreamSpace *space = static_cast<StreamSpace *>(context);
  char line[kMessageLimit + 64];
  snprintf(line, sizeof line, "%s%s", kLeftAloneLine, path);
  SinkLine(space->sink, space->lineOpen, line);
  space->lineOpen = false;
}

}  // namespace

int16_t StreamCommandInWorker(const char *commandLine, const ReportSink *sink,
                              const DepakEngineOptions *options, const WorkerLimits *limits) {
  char memory[24], level[8], overwrite[8], codePage[8];
  FormatNumber(memory, sizeof memory, limits->memoryBytes);
  snprintf(level, sizeof level, "%d", options->compressionLevel);
  snprintf(overwrite, sizeof overwrite, "%d", options->overwriteByDefault);
  snprintf(codePage, sizeof codePage, "%d", options->nameCodePage);
  bool progress = options->progress != nullptr || !ProcIoReadable() || options->password;
  const char *arguments[] = {kWorkerStream,
                             memory,
                             level,
                             overwrite,
                             progress ? "1" : "0",
                             codePage,
                             options->standardStreams == 1 ? "1" : "0",
                             commandLine,
                             nullptr};
  WorkerWatch watch;
  char problem[PATH_MAX + 128];
  if (!RunWorker(arguments, -1, options, sink, limits, &watch, problem, sizeof problem)) {
    SinkLine(sink, false, problem);
    RemoveTemporaries(&watch.temporaries, nullptr, nullptr);
    return kDepakEngineUnavailable;
  }
  int16_t result = watch.messages.result;
  if (!watch.messages.hasResult) {
    char line[256];
    result = JudgeUnfinished(&watch, limits, line, sizeof line);
    SinkLine(sink, watch.messages.lineOpen, line);
    watch.messages.lineOpen = false;
  }
  StreamSpace space = {sink, watch.messages.lineOpen};
  RemoveTemporaries(&watch.temporaries, TellLeftAloneToSink, &space);
  return result;
}

int16_t CheckArchiveInWorker(const char *archiveName, int16_t mode,
                             const DepakEngineOptions *options, const WorkerLimits *limits) {
  char memory[24], modeText[8], codePage[8];
  snprintf(codePage, sizeof codePage, "%d", options->nameCodePage);
  FormatNumber(memory, sizeof memory, limits->memoryBytes);
  snprintf(modeText, sizeof modeText, "%d", mode);
  const char *progress = ProcIoReadable() ? "0" : "1";
  const char *arguments[] = {kWorkerCheck, memory,      progress, modeText,
                             codePage,     archiveName, nullptr};
  WorkerWatch watch;
  char problem[PATH_MAX + 128];
  bool ran = RunWorker(arguments, -1, nullptr, nullptr, limits, &watch, problem, sizeof problem);
  // A check makes no temporary: whatever its worker names stays.
  DiscardTemporaries(&watch.temporaries);
  return ran && watch.messages.hasResult && watch.messages.result == 1 ? 1 : 0;
}
