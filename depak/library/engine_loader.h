// The archive engine, loaded on first use from the folder that holds
// DEPAK.DLL, once per process.
#pragma once

#include "depak/engine/engine_api.h"

struct LoadedEngine {
  DepakEngineRunProc run;  // both null when the engine could not be loaded
  DepakEngineCheckProc check;
  char loadError[4096 + 128];  // why it could not be loaded, else empty
};

// The engine of this process; a failed load is not tried again.
const LoadedEngine *LoadEngine(void);
