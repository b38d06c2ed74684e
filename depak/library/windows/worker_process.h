// Archive work in the worker process on Windows (depak-worker.exe beside
// DEPAK.DLL, started by its full path): the caller's process only starts it,
// relays its progress and waits. The worker runs inside a job object that
// bounds its memory (MemoryLimitMB as the job's process memory limit), lets
// it start no other process, takes away the desktop's shared state (the
// clipboard, global atoms, other processes' windows, system settings) and
// kills it when the job's last handle closes, so it never outlives its
// caller. It runs under a restricted copy of the caller's token (no
// privilege but the one to pass folders, administrators only to deny
// access) with the system's mitigations where it has them: no code made at
// run time, no images from remote or low-integrity files, no child
// processes, no legacy extension points. A worker that does not finish
// gives a result of its own and a last report line:
//   crashed, or ended by exit() inside the work     kDepakWorkFailed
//   ran out of memory (its bound, or the system's)  kDepakOutOfMemory
//   no progress for the watchdog's time (killed)    kDepakWorkStalled
//   Cancel or a console's Ctrl-C, Ctrl-Break, close kDepakInterrupted
//   cannot be started                               kDepakEngineUnavailable
// and the temporary files it told of are removed where the rules of
// worker_temporaries.h allow.
#pragma once

#include <stdint.h>

#include "depak/engine/engine_api.h"

struct WorkerLimits {
  uint64_t memoryBytes;   // the job's process memory limit
  unsigned stallSeconds;  // the watchdog: longest time without reading or writing
  bool lowPriority;       // the background mode: the worker runs at idle priority
};

// DePak's command (UTF-8): the report (UTF-8) lands in output
// (outputSize + 1 bytes) as the engine wrote it. options gives the level,
// the overwrite default, the code page of names and the progress callback.
int16_t RunCommandInWorker(const char *commandLine, char *output, uint16_t outputSize,
                           const DepakEngineOptions *options, const WorkerLimits *limits);

// DePakStream's command (UTF-8): as RunCommandInWorker, with the report
// streamed to report(context, ...) piece by piece as the worker sends it,
// the library's own last line included. options->standardStreams gives the
// worker the caller's standard input and output.
int16_t StreamCommandInWorker(const char *commandLine, DepakReportProc report, void *context,
                              const DepakEngineOptions *options, const WorkerLimits *limits);

// DePakCheckArchive's check of archiveName (UTF-8): 1 for a readable
// archive, else 0 (also when the worker did not finish). options gives the
// code page of names.
int16_t CheckArchiveInWorker(const char *archiveName, int16_t mode,
                             const DepakEngineOptions *options, const WorkerLimits *limits);

// Asks the work that runs now to stop (Cancel of the progress window).
void RequestWorkerStop(void);
