// The engine's C entry points. Nothing thrown inside gets past them.
#include "depak/engine/engine_api.h"
#include "depak/engine/engine_run.h"

// The engine is built with hidden symbols; these are its interface (on
// Windows exports.def names them).
#define DEPAK_ENGINE_EXPORT __attribute__((visibility("default")))

DEPAK_ENGINE_EXPORT int16_t DepakEngineRun(const char *commandLine, char *output,
                                           uint16_t outputSize, const DepakEngineOptions *options) {
  return RunEngineCommand(commandLine, output, outputSize, options);
}

DEPAK_ENGINE_EXPORT int16_t DepakEngineStream(const char *commandLine, DepakReportProc report,
                                              void *reportContext,
                                              const DepakEngineOptions *options) {
  return StreamEngineCommand(commandLine, report, reportContext, options);
}

DEPAK_ENGINE_EXPORT int16_t DepakEngineCheck(const char *archiveName, int16_t mode,
                                             const DepakEngineOptions *options) {
  return CheckEngineArchive(archiveName, mode, options);
}

DEPAK_ENGINE_EXPORT void DepakEngineRequestStop(void) { RequestEngineStop(); }
