// The archive engine behind DEPAK.DLL. The library loads it only when archive
// work runs, so that runs which never touch an archive do not pay for loading
// libarchive and its many shared objects.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

// Called now and then during long work; totals are 0 while unknown. name is
// the entry at work (its name in the archive, or as added), never null.
typedef void (*DepakProgressProc)(void *context, uint64_t entriesDone, uint64_t entriesTotal,
                                  uint64_t bytesDone, uint64_t bytesTotal, const char *name);

// Told of each temporary file the work makes beside its real output (created
// 1) and of its end (created 0: removed, or renamed into place); path is as
// the engine named it, relative to the current folder at the call. Before a
// confined command reads its archive, each folder it may write in (where its
// temporaries lie, at any depth) is told with created 2, and then an empty
// path with created 2: the list is complete.
typedef void (*DepakTemporaryProc)(void *context, const char *path, int created);

struct DepakEngineOptions {
  int compressionLevel;        // -1: the format's default, else 0 (store) to 9
  int overwriteByDefault;      // 1: extraction replaces existing files without a switch
  DepakProgressProc progress;  // may be null
  void *progressContext;
  DepakTemporaryProc temporary;  // may be null
  void *temporaryContext;
  // 1: before reading the archive the engine confines its own process to the
  // command's files where the system allows (see system/confinement.h); for a
  // process of its own only, never a caller's.
  int confine;
  // What a bare -p on the command line stands for: the password the library
  // asked for or took off the command line; null for none. Wiped by its owner.
  const char *password;
  // The code page of names that an archive does not mark as UTF-8 and that
  // are not valid UTF-8 (932, 437, ...); 0: the system's OEM code page on
  // Windows, 932 elsewhere.
  int nameCodePage;
  // 1: the archive "-" is the process's standard input (l, t, x, e) or
  // output (a), and x and e with "-o -" write the files' data to standard
  // output; 0: "-" is a name like any other. For depak's streamed call only.
  int standardStreams;
  // The memory of which the compression threads take a quarter, lowered by
  // the machine's and its cgroup's (threads/thread_budget.h): the worker's
  // bound beside what its reading needs; 0: the memory the process may use.
  uint64_t compressionMemoryBase;
};

// One line of the report as soon as it is made, with its newline; problem is
// 1 for a line that tells of a failure (the lines of Report::Line with a name).
typedef void (*DepakReportProc)(void *context, const char *line, size_t length, int problem);

// Runs one archive command line and leaves a report in output: at most
// outputSize bytes plus the NUL, always NUL-terminated.
int16_t DepakEngineRun(const char *commandLine, char *output, uint16_t outputSize,
                       const DepakEngineOptions *options);

// As DepakEngineRun, but each line of the report goes to report as it is
// made, every line whole, however long the report grows.
int16_t DepakEngineStream(const char *commandLine, DepakReportProc report, void *reportContext,
                          const DepakEngineOptions *options);

// 1 when archiveName is an archive that can be read, else 0. Mode 0 checks
// headers only; mode 1 reads and verifies every entry's data.
int16_t DepakEngineCheck(const char *archiveName, int16_t mode, const DepakEngineOptions *options);

// Asks the work that runs to stop, exactly as SIGINT would: it stops at its
// next step, undoes what it began and ends with the interrupted result. Safe
// from any thread; a request while nothing runs is forgotten at the next call.
void DepakEngineRequestStop(void);

typedef int16_t (*DepakEngineRunProc)(const char *, char *, uint16_t, const DepakEngineOptions *);
typedef int16_t (*DepakEngineCheckProc)(const char *, int16_t, const DepakEngineOptions *);
typedef void (*DepakEngineRequestStopProc)(void);
typedef int16_t (*DepakEngineStreamProc)(const char *, DepakReportProc, void *,
                                         const DepakEngineOptions *);
}

// File name of the engine, looked for in the folder that holds DEPAK.DLL.
#ifdef _WIN32
#define DEPAK_ENGINE_FILE_NAME "depak-engine.dll"
#else
#define DEPAK_ENGINE_FILE_NAME "depak-engine.so"
#endif
