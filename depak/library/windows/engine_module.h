// The archive engine on Windows, depak-engine.dll, loaded into the caller's
// process at the first archive command and kept for the process's life.
// Only the file beside DEPAK.DLL is ever loaded, by its full path: never one
// found through the search path, the current folder or PATH.
#pragma once

#include <stddef.h>

#include "depak/engine/engine_api.h"

struct EngineEntries {
  DepakEngineRunProc run;
  DepakEngineCheckProc check;
  DepakEngineRequestStopProc requestStop;
  DepakEngineStreamProc stream;  // null in an engine older than the streamed command
};

// The engine's entry points, loading it when this is the first call. Null,
// with the report line (UTF-8, as the worker gives it on other systems:
// "cannot load the archive engine: PATH: REASON"), when it cannot be loaded
// or lacks an entry point; a later call tries again.
const EngineEntries *LoadEngine(char *problem, size_t problemSize);
