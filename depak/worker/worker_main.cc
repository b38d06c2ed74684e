// depak-worker: runs one archive command of DEPAK.DLL in a process of its
// own, so that whatever the archive does to the work (a crash, an exit()
// inside libarchive, unbounded memory, a loop) leaves the caller's process
// untouched. It loads the engine beside itself and tells the library its
// progress, its temporary files and its result (worker_protocol.h).
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "depak/engine/engine_api.h"
#include "depak/result_codes.h"
#include "depak/worker/absurd_allocations.h"
#include "depak/worker/worker_channel.h"
#include "depak/worker/worker_protocol.h"
#include "depak/worker/worker_tellers.h"

namespace {

const int kRunArguments = 10;
const int kCheckArguments = 7;
const int kStreamArguments = 10;

bool g_finished = false;

// exit() called under the engine, by libarchive or a library below it: the
// temporaries go, and the library learns what ended the work. A refused
// allocation leaves ENOMEM behind; one beyond any archive's need is damage.
void OnEarlyExit() {
  if (g_finished) return;
  int16_t result = errno != ENOMEM                 ? kDepakWorkFailed
                   : DepakRefusedBeyondAnyArchive() ? kDepakDamagedArchive
                                                    : kDepakOutOfMemory;
  for (const std::string &path : ListedTemporaries())
    if (unlink(path.c_str()) == 0) SendMessage(kEndedMessage, path.data(), path.size());
  SendResult(kCutShortMessage, result);
}

void LimitMemory(const char *bytesText) {
  unsigned long long bytes = strtoull(bytesText, nullptr, 10);
  struct rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
#if !defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer maps terabytes of shadow; its build gets its bound
  // from the library through ASAN_OPTIONS instead.
  if (bytes == 0) return;
  struct rlimit limit = {static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  setrlimit(RLIMIT_AS, &limit);
#else
  (void)bytes;
#endif
}

// The engine beside this program, or null (with the reason in dlerror()).
// The library starts the worker by its full path, which stands in for
// /proc/self/exe where /proc is missing.
void *LoadEngine(const char *invokedAs) {
  char self[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    self[length] = '\0';
  } else if (snprintf(self, sizeof self, "%s", invokedAs) >= static_cast<int>(sizeof self)) {
    return nullptr;
  }
  const char *slash = strrchr(self, '/');
  if (!slash) return nullptr;
  std::string path(self, static_cast<size_t>(slash - self));
  path += "/" DEPAK_ENGINE_FILE_NAME;
  return dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
}

// The report file of a run, OUTPUTSIZE + 1 bytes; null when it cannot be mapped.
char *MapReport(unsigned long outputSize) {
  void *mapped =
      mmap(nullptr, outputSize + 1, PROT_READ | PROT_WRITE, MAP_SHARED, kWorkerReportFd, 0);
  return mapped == MAP_FAILED ? nullptr : static_cast<char *>(mapped);
}

// The password for the run's bare -p, from the pipe at kWorkerPasswordFd,
// in a page that no core file holds; null when the library sent none. While
// the worker holds it, it is not dumpable: no core, and no other process of
// the user may read its memory through /proc.
char *ReceivePassword() {
  if (fcntl(kWorkerPasswordFd, F_GETFD) < 0) return nullptr;
  prctl(PR_SET_DUMPABLE, 0);
  void *page = mmap(nullptr, kMostPasswordBytes + 2, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) {
    close(kWorkerPasswordFd);
    return nullptr;
  }
  madvise(page, kMostPasswordBytes + 2, MADV_DONTDUMP);
  mlock(page, kMostPasswordBytes + 2);
  char *password = static_cast<char *>(page);
  size_t used = 0;
  while (used <= kMostPasswordBytes) {
    ssize_t got = read(kWorkerPasswordFd, password + used, kMostPasswordBytes + 1 - used);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    used += static_cast<size_t>(got);
  }
  close(kWorkerPasswordFd);
  // One byte more than the library may send is no password of its.
  if (used > kMostPasswordBytes) used = 0;
  password[used] = '\0';
  return password;
}

void ForgetPassword(char *password) {
  if (!password) return;
  explicit_bzero(password, kMostPasswordBytes + 2);
  munmap(password, kMostPasswordBytes + 2);
}

int16_t Run(void *engine, char **argv, DepakEngineOptions *options) {
  options->compressionLevel = atoi(argv[3]);
  options->overwriteByDefault = atoi(argv[4]);
  if (atoi(argv[5]) != 0) options->progress = TellProgress;
  unsigned long outputSize = strtoul(argv[6], nullptr, 10);
  options->nameCodePage = atoi(argv[7]);
  options->compressionMemoryBase = strtoull(argv[8], nullptr, 10);
  char *output = outputSize <= UINT16_MAX ? MapReport(outputSize) : nullptr;
  if (!output) return kDepakInternalError;
  if (!engine) {
    const char *problem = dlerror();
    snprintf(output, outputSize + 1, "cannot load the archive engine: %s\n",
             problem ? problem : "cannot find the folder of the worker");
    return kDepakEngineUnavailable;
  }
  auto run = reinterpret_cast<DepakEngineRunProc>(dlsym(engine, "DepakEngineRun"));
  if (!run) {
    snprintf(output, outputSize + 1, "archive engine lacks its entry points\n");
    return kDepakEngineUnavailable;
  }
  options->password = ReceivePassword();
  int16_t result = run(argv[9], output, static_cast<uint16_t>(outputSize), options);
  ForgetPassword(const_cast<char *>(options->password));
  options->password = nullptr;
  return result;
}

// The work of DEPAK.DLL's streamed entry point: the report goes over the
// channel, line by line, as the engine makes it.
int16_t Stream(void *engine, char **argv, DepakEngineOptions *options) {
  options->compressionLevel = atoi(argv[3]);
  options->overwriteByDefault = atoi(argv[4]);
  if (atoi(argv[5]) != 0) options->progress = TellProgress;
  options->nameCodePage = atoi(argv[6]);
  options->standardStreams = atoi(argv[7]) == 1;
  options->compressionMemoryBase = strtoull(argv[8], nullptr, 10);
  char line[512];
  if (!engine) {
    const char *problem = dlerror();
    snprintf(line, sizeof line, "cannot load the archive engine: %s\n",
             problem ? problem : "cannot find the folder of the worker");
    TellReportText(nullptr, line, strlen(line), 1);
    return kDepakEngineUnavailable;
  }
  auto stream = reinterpret_cast<DepakEngineStreamProc>(dlsym(engine, "DepakEngineStream"));
  if (!stream) {
    snprintf(line, sizeof line, "archive engine lacks its entry points\n");
    TellReportText(nullptr, line, strlen(line), 1);
    return kDepakEngineUnavailable;
  }
  options->password = ReceivePassword();
  int16_t result = stream(argv[9], TellReportText, nullptr, options);
  ForgetPassword(const_cast<char *>(options->password));
  options->password = nullptr;
  return result;
}

int16_t Check(void *engine, char **argv, DepakEngineOptions *options) {
  auto check =
      engine ? reinterpret_cast<DepakEngineCheckProc>(dlsym(engine, "DepakEngineCheck")) : nullptr;
  if (atoi(argv[3]) != 0) options->progress = TellProgress;
  options->nameCodePage = atoi(argv[5]);
  return check ? check(argv[6], static_cast<int16_t>(atoi(argv[4])), options) : 0;
}

}  // namespace

int main(int argc, char **argv) {
  bool running = argc == kRunArguments && strcmp(argv[1], kWorkerRun) == 0;
  bool checking = argc == kCheckArguments && strcmp(argv[1], kWorkerCheck) == 0;
  bool streaming = argc == kStreamArguments && strcmp(argv[1], kWorkerStream) == 0;
  if (!running && !checking && !streaming) {
    fprintf(stderr, "%s is started by DEPAK.DLL only\n", argv[0]);
    return 2;
  }
  // A caller that dies takes its worker along at once, whatever the work
  // does (a loop reads no flag). A caller that died before this line shows
  // as a channel without a reader.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (CallerGone()) _exit(2);
  signal(SIGPIPE, SIG_IGN);
  // Programs that libarchive starts (external filters) must not hold the
  // channel open: the library learns of the worker's end by its closing.
  fcntl(kWorkerChannelFd, F_SETFD, FD_CLOEXEC);
  fcntl(kWorkerReportFd, F_SETFD, FD_CLOEXEC);
  LimitMemory(argv[2]);
  void *engine = LoadEngine(argv[0]);
  atexit(OnEarlyExit);
  DepakEngineOptions options = {-1,      0, nullptr, nullptr, TellTemporary, nullptr, 1,
                                nullptr, 0, 0,       0};
  int16_t result = running     ? Run(engine, argv, &options)
                   : streaming ? Stream(engine, argv, &options)
                               : Check(engine, argv, &options);
  g_finished = true;
  SendResult(kResultMessage, result);
  // Everything is said and written: tearing down libarchive and its
  // libraries one by one would only keep the caller waiting.
  _exit(0);
}
