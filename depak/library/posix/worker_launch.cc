#include "depak/library/posix/worker_launch.h"

#include <limits.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "depak/worker/worker_protocol.h"

extern char **environ;

namespace {

const int kMaxArguments = 16;

// The worker path: the folder of the object that holds this very function.
bool WorkerPath(char *path, size_t pathSize) {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void *>(&WorkerPath), &info) || !info.dli_fname) return false;
  const char *slash = strrchr(info.dli_fname, '/');
  if (!slash) return false;
  // For "/opt/depak/x.so" the last slash is at index 10, so the path becomes "/opt/depak/" and the
  // worker's name.
  int folderLength = static_cast<int>(slash - info.dli_fname);
  int length =
      snprintf(path, pathSize, "%.*s/%s", folderLength, info.dli_fname, DEPAK_WORKER_FILE_NAME);
  return length > 0 && static_cast<size_t>(length) < pathSize;
}

#if defined(__SANITIZE_ADDRESS__)
// A sanitizer build cannot bound the address space (the shadow alone is
// terabytes); its allocator refuses memory past the bound instead, and what
// the sanitizer finds ends the worker by a signal, as a crash does.
char **WorkerEnvironment(uint64_t memoryBytes, char *setting, size_t settingSize) {
  const char *old = getenv("ASAN_OPTIONS");
  unsigned long long megabytes = memoryBytes >> 20;
  snprintf(setting, settingSize,
           "ASAN_OPTIONS=%s%ssoft_rss_limit_mb=%llu:max_allocation_size_mb=%llu:"
           "allocator_may_return_null=1:abort_on_error=1",
           old ? old : "", old && *old ? ":" : "", megabytes, megabytes);
  size_t count = 0;
  while (environ[count]) ++count;
  char **copy = static_cast<char **>(calloc(count + 2, sizeof *copy));
  if (!copy) return environ;
  size_t used = 0;
  for (size_t i = 0; i < count; ++i)
    if (strncmp(environ[i], "ASAN_OPTIONS=", 13) != 0) copy[used++] = environ[i];
  // The copy holds pointers only, so setting has to outlive the spawn; it is a buffer in
  // StartWorker.
  copy[used] = setting;
  return copy;
}
#endif

}  // namespace

pid_t StartWorker(const WorkerStart *start, char *problem, size_t problemSize) {
  char path[PATH_MAX];
  if (!WorkerPath(path, sizeof path)) {
    snprintf(problem, problemSize, "cannot find the folder of the library");
    return -1;
  }
  const char *argv[kMaxArguments + 2] = {path};
  for (int i = 0; i < kMaxArguments && start->arguments[i]; ++i) argv[i + 1] = start->arguments[i];

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!start->standardStreams) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, start->channelFd, kWorkerChannelFd);
  int lastFd = kWorkerChannelFd;
  if (start->reportFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, start->reportFd, kWorkerReportFd);
    lastFd = kWorkerReportFd;
  }
  if (start->passwordFd >= 0) {
    // Without a report, its descriptor holds nothing of the caller's either.
    if (start->reportFd < 0)
      posix_spawn_file_actions_addopen(&actions, kWorkerReportFd, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, start->passwordFd, kWorkerPasswordFd);
    lastFd = kWorkerPasswordFd;
  }
  // Nothing else of the caller's open files reaches the worker.
  posix_spawn_file_actions_addclosefrom_np(&actions, lastFd + 1);
  char **environment = environ;
#if defined(__SANITIZE_ADDRESS__)
  char setting[1024];
  environment = WorkerEnvironment(start->memoryBytes, setting, sizeof setting);
#endif
  pid_t pid = -1;
  int error = posix_spawn(&pid, path, &actions, nullptr, const_cast<char **>(argv), environment);
#if defined(__SANITIZE_ADDRESS__)
  if (environment != environ) free(environment);
#endif
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    snprintf(problem, problemSize, "cannot start the archive worker: %s (%s)", path,
             strerror(error));
    return -1;
  }
  return pid;
}
