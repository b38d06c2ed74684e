// Archive work in the worker process (depak-worker): the caller's process
// only starts it, relays its progress to the bar and waits, so that nothing
// an archive does to the work reaches the caller. A worker that does not
// finish gives a result of its own and a last report line:
//   crashed, or ended by exit() inside the work     kDepakWorkFailed
//   ran out of memory (its bound, or the system's)  kDepakOutOfMemory
//   no progress for the watchdog's time (killed)    kDepakWorkStalled
//   SIGINT, SIGTERM or SIGHUP                       kDepakInterrupted
//   cannot be started                               kDepakEngineUnavailable
// and the temporary files it had told of are removed.
#pragma once

#include <stdint.h>

#include "depak/engine/engine_api.h"

struct WorkerLimits {
  uint64_t memoryBytes;   // address space of the worker
  unsigned stallSeconds;  // the watchdog: longest time without reading or writing
};

// DePak's command: the report lands in output (outputSize + 1 bytes) as the
// engine wrote it. options gives the level, the overwrite default, the
// progress callback and the code page of names.
int16_t RunCommandInWorker(const char *commandLine, char *output, uint16_t outputSize,
                           const DepakEngineOptions *options, const WorkerLimits *limits);

// Where a streamed report goes: each piece as it comes, a line in one or
// more pieces, its newline last; problem 1 for a line that tells of a failure.
struct ReportSink {
  DepakReportProc write;
  void *context;
};

// DePakStream's command: as RunCommandInWorker, with the report streamed
// to sink instead of a buffer, the library's own last line included. The
// worker has the caller's standard input and output where
// options->standardStreams asks for them.
int16_t StreamCommandInWorker(const char *commandLine, const ReportSink *sink,
                              const DepakEngineOptions *options, const WorkerLimits *limits);

// DePakCheckArchive's check: 1 for a readable archive, else 0 (also when the
// worker did not finish). options gives the code page of names.
int16_t CheckArchiveInWorker(const char *archiveName, int16_t mode,
                             const DepakEngineOptions *options, const WorkerLimits *limits);
