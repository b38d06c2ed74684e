// Starting depak-worker.exe (see worker_process.h for what confines it):
// the shared mapping with the text and the report, the pipe, the stop event,
// the job object and the restricted token, and the process inside the job.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <windows.h>

// DePak's command, DePakCheckArchive's check, DePakStream's command.
enum class WorkerTask { kRun, kCheck, kStream };

struct WorkerRequest {
  WorkerTask task;
  const char *text;  // the command line or the archive's name, UTF-8
  uint16_t outputSize;
  int compressionLevel;
  int overwriteByDefault;
  bool progress;
  int16_t checkMode;
  bool lowPriority;
  const char *password;  // the bare -p's, or null
  int nameCodePage;      // the options' code page of names not UTF-8
  bool standardStreams;  // stream: the caller's standard input and output become the worker's
  uint64_t compressionMemoryBase;  // DepakEngineOptions.compressionMemoryBase
};

struct StartedWorker {
  HANDLE process;
  HANDLE job;      // kills the worker when closed
  HANDLE channel;  // the pipe's read end
  HANDLE stop;     // set: the worker stops its work
  HANDLE mapping;
  char *view;    // the text, then the report
  char *report;  // outputSize + 1 bytes, written by the worker
};

// Starts the worker, inside its job, bounded to memoryBytes. False with
// problem (a report line) when it cannot be started; nothing is left then.
bool StartWorker(const WorkerRequest *request, uint64_t memoryBytes, StartedWorker *worker,
                 char *problem, size_t problemSize);

// Closes every handle; the job's end kills whatever of the worker is left.
void StopWorker(StartedWorker *worker);
