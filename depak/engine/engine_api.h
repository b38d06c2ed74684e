// The archive engine behind DEPAK.DLL. The library loads it only when archive
// work runs, so that runs which never touch an archive do not pay for loading
// libarchive and its many shared objects.
#pragma once

#include <stdint.h>

extern "C" {

// Called now and then during long work; totals are 0 while unknown. name is
// the entry at work (its name in the archive, or as added), never null.
typedef void (*DepakProgressProc)(void *context, uint64_t entriesDone, uint64_t entriesTotal,
                                  uint64_t bytesDone, uint64_t bytesTotal, const char *name);

struct DepakEngineOptions {
  int compressionLevel;        // -1: the format's default, else 0 (store) to 9
  int overwriteByDefault;      // 1: extraction replaces existing files without a switch
  DepakProgressProc progress;  // may be null
  void *progressContext;
};

// Runs one archive command line and leaves a report in output: at most
// outputSize bytes plus the NUL, always NUL-terminated.
int16_t DepakEngineRun(const char *commandLine, char *output, uint16_t outputSize,
                       const DepakEngineOptions *options);

// 1 when archiveName is an archive that can be read, else 0. Mode 0 checks
// headers only; mode 1 reads and verifies every entry's data.
int16_t DepakEngineCheck(const char *archiveName, int16_t mode, const DepakEngineOptions *options);

typedef int16_t (*DepakEngineRunProc)(const char *, char *, uint16_t, const DepakEngineOptions *);
typedef int16_t (*DepakEngineCheckProc)(const char *, int16_t, const DepakEngineOptions *);
}

// File name of the engine, looked for in the folder that holds DEPAK.DLL.
#define DEPAK_ENGINE_FILE_NAME "depak-engine.so"
