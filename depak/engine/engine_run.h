// One engine call, inside the calling process: what the two exported entry
// points do, for tests and fuzzers that link the engine's work directly.
#pragma once

#include <stdint.h>

#include "depak/engine/engine_api.h"

// As DepakEngineRun, DepakEngineStream, DepakEngineCheck and DepakEngineRequestStop of
// engine_api.h; options may be null.
int16_t RunEngineCommand(const char *commandLine, char *output, uint16_t outputSize,
                         const DepakEngineOptions *options);
int16_t StreamEngineCommand(const char *commandLine, DepakReportProc report, void *reportContext,
                            const DepakEngineOptions *options);
int16_t CheckEngineArchive(const char *archiveName, int16_t mode,
                           const DepakEngineOptions *options);
void RequestEngineStop();
