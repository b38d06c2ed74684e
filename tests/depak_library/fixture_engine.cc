// A stand-in archive engine for the tests of DEPAK.DLL. It does no archive
// work; it reports what the library arranged around the call (options,
// priorities, progress callback, running state) and can report progress or
// hold the call open until the test lets it go.
//
// Command lines of DepakEngineRun:
//   observe                      report the arrangement, see Observe
//   progress N known|unknown MS  N progress calls, MS milliseconds apart, each
//                                naming a long docs/.../entry-I.bin
//   wait STARTED RELEASE         make STARTED, return once RELEASE exists
//   result N                     return N
//   overrun                      fill all outputSize + 1 bytes, no NUL
//   temporaries LIST             for each line "KIND PATH" of the file LIST:
//                                writable: tell PATH as a folder to write in;
//                                file, folder, foreign (a file of another
//                                user's): make PATH, then tell it as a
//                                temporary; told: only tell it; then crash
//   resulthang                   send the result 0 on the worker's channel,
//                                then hang
//   a ..., l ...                 report the worker's memory bounds: its
//                                address-space limit and compressionMemoryBase
//                                (the library takes "a" for a writing command)
// DepakEngineCheck appends the arrangement to the file archiveName and
// returns 1; it returns 0 when that file does not exist.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/ioprio.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "depak/engine/engine_api.h"
#include "depak/result_codes.h"
#include "depak/worker/worker_protocol.h"

namespace {

const int kWaitLimitMs = 60000;
const int kPollMs = 5;

void SleepMs(int ms) {
  struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

// DePakGetRunning of the DEPAK.DLL beside this engine, loaded into the
// worker process that runs it, as any other process of the user would ask.
int RunningSeenByLibrary(void) {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void *>(&RunningSeenByLibrary), &info)) return -1;
  char path[4096];
  snprintf(path, sizeof path, "%.*s/DEPAK.DLL",
           static_cast<int>(strrchr(info.dli_fname, '/') - info.dli_fname), info.dli_fname);
  void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) return -1;
  typedef int16_t (*GetRunning)(void);
  GetRunning getRunning = reinterpret_cast<GetRunning>(dlsym(library, "DePakGetRunning"));
  int running = getRunning ? getRunning() : -1;
  dlclose(library);
  return running;
}

void Observe(const DepakEngineOptions *options, char *text, size_t textSize) {
  int ioPriority = static_cast<int>(syscall(SYS_ioprio_get, IOPRIO_WHO_PROCESS, 0));
  snprintf(text, textSize,
           "level=%d overwrite=%d progress=%d nice=%d ioclass=%d running=%d pid=%d parent=%d\n",
           options->compressionLevel, options->overwriteByDefault, options->progress ? 1 : 0,
           getpriority(PRIO_PROCESS, 0), static_cast<int>(IOPRIO_PRIO_CLASS(ioPriority)),
           RunningSeenByLibrary(), static_cast<int>(getpid()), static_cast<int>(getppid()));
}

void ReportProgress(const DepakEngineOptions *options, int count, bool totalsKnown, int pauseMs) {
  const uint64_t kBytesPerEntry = 1000000;
  uint64_t entries = static_cast<uint64_t>(count);
  for (uint64_t done = 1; done <= entries && options->progress; ++done) {
    char name[128];
    snprintf(name, sizeof name,
             "docs/a-folder-with-a-rather-long-name/and-another-one/entry-%llu.bin",
             static_cast<unsigned long long>(done));
    options->progress(options->progressContext, done, totalsKnown ? entries : 0,
                      done * kBytesPerEntry, totalsKnown ? entries * kBytesPerEntry : 0, name);
    if (pauseMs > 0) SleepMs(pauseMs);
  }
}

// What the engine gets of a password: the line, the password beside it, and
// whether the worker's own arguments hold it.
void ObservePassword(const char *commandLine, const DepakEngineOptions *options, char *text,
                     size_t textSize) {
  const char *password = options->password;
  char arguments[8192] = "";
  int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  ssize_t length = fd >= 0 ? read(fd, arguments, sizeof arguments - 1) : -1;
  if (fd >= 0) close(fd);
  for (ssize_t i = 0; i < length; ++i)
    if (arguments[i] == '\0') arguments[i] = ' ';
  bool inArguments = password && *password && strstr(arguments, password);
  snprintf(text, textSize, "line=[%s] password=[%s] in-arguments=%d\n", commandLine,
           password ? password : "(none)", inArguments ? 1 : 0);
}

bool WaitForRelease(const char *started, const char *release) {
  close(open(started, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  for (int waited = 0; waited < kWaitLimitMs; waited += kPollMs) {
    if (access(release, F_OK) == 0) return true;
    SleepMs(kPollMs);
  }
  return false;
}

// Makes what LIST names and tells the worker of it, then crashes.
[[noreturn]] void TellTemporariesAndCrash(const char *list, const DepakEngineOptions *options) {
  // Past the clock's tick in which the command began, as real work is.
  SleepMs(20);
  FILE *file = fopen(list, "re");
  char kind[16], path[1024];
  while (file && fscanf(file, "%15s %1023s", kind, path) == 2) {
    if (strcmp(kind, "writable") == 0) {
      options->temporary(options->temporaryContext, path, 2);
      continue;
    }
    if (strcmp(kind, "folder") == 0) {
      mkdir(path, 0700);
    } else if (strcmp(kind, "file") == 0 || strcmp(kind, "foreign") == 0) {
      close(open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
      if (strcmp(kind, "foreign") == 0 && chown(path, 65534, 65534) != 0) continue;
    }
    options->temporary(options->temporaryContext, path, 1);
  }
  if (file) fclose(file);
  raise(SIGSEGV);
  _exit(1);
}

// A worker that says its result and then never ends.
[[noreturn]] void HangAfterResult() {
  char message[kMessageHeaderSize + sizeof(int16_t)] = {static_cast<char>(kResultMessage)};
  uint32_t length = sizeof(int16_t);
  memcpy(message + 1, &length, sizeof length);
  if (write(kWorkerChannelFd, message, sizeof message) != static_cast<ssize_t>(sizeof message))
    _exit(1);
  for (;;) pause();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int16_t DepakEngineRun(
    const char *commandLine, char *output, uint16_t outputSize, const DepakEngineOptions *options) {
  char verb[16] = "", first[1024] = "", second[1024] = "";
  int pauseMs = 0;
  sscanf(commandLine, "%15s %1023s %1023s %d", verb, first, second, &pauseMs);
  output[0] = '\0';
  if (strcmp(verb, "password") == 0) {
    ObservePassword(commandLine, options, output, outputSize + 1u);
  } else if (strcmp(verb, "a") == 0 || strcmp(verb, "l") == 0) {
    struct rlimit space;
    unsigned long long bound = getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY
                                   ? static_cast<unsigned long long>(space.rlim_cur)
                                   : 0;
    snprintf(output, outputSize + 1u, "address-space=%llu base=%llu\n", bound,
             static_cast<unsigned long long>(options->compressionMemoryBase));
  } else if (strcmp(verb, "observe") == 0) {
    Observe(options, output, outputSize + 1u);
  } else if (strcmp(verb, "progress") == 0) {
    ReportProgress(options, atoi(first), strcmp(second, "known") == 0, pauseMs);
  } else if (strcmp(verb, "wait") == 0) {
    snprintf(output, outputSize + 1u, "%s\n",
             WaitForRelease(first, second) ? "released" : "timed out");
  } else if (strcmp(verb, "result") == 0) {
    return static_cast<int16_t>(atoi(first));
  } else if (strcmp(verb, "temporaries") == 0) {
    TellTemporariesAndCrash(first, options);
  } else if (strcmp(verb, "resulthang") == 0) {
    HangAfterResult();
  } else if (strcmp(verb, "overrun") == 0) {
    memset(output, 'x', outputSize + 1u);
  } else {
    return kDepakBadCommandLine;
  }
  return kDepakOk;
}

extern "C" __attribute__((visibility("default"))) int16_t DepakEngineCheck(
    const char *archiveName, int16_t mode, const DepakEngineOptions *options) {
  FILE *file = fopen(archiveName, "r+");
  if (!file) return 0;
  char observed[256];
  Observe(options, observed, sizeof observed);
  fseek(file, 0, SEEK_END);
  fprintf(file, "mode=%d %s", mode, observed);
  fclose(file);
  return 1;
}
