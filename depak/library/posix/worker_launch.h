// Starting the worker process (depak-worker), looked for in the folder that
// holds DEPAK.DLL, as the engine beside it is.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

struct WorkerStart {
  const char *const *arguments;  // after the program name, null-terminated
  int channelFd;                 // becomes the worker's descriptor 3
  int reportFd;                  // becomes its descriptor 4, or -1 for none
  uint64_t memoryBytes;          // the worker's address space bound
  int passwordFd;                // becomes its descriptor 5, or -1 for none
  bool standardStreams;          // the caller's standard input and output, not /dev/null
};

// Starts the worker with the caller's environment and standard error, and
// standard input and output on /dev/null unless start asks for the caller's. Its pid, or -1 with
// the reason in problem.
pid_t StartWorker(const WorkerStart *start, char *problem, size_t problemSize);
