// The ten entry points of DEPAK.DLL and its streamed command, the only
// symbols it exports, and the modes that the caller sets for this process.

// Only the entry points declared here are visible outside the library.
#pragma GCC visibility push(default)
#include "archiver/depak_entry_points.h"
#include "depak/library/depak_stream.h"
#pragma GCC visibility pop

#include "depak/library/archive_work.h"
#include "depak/library/config_dialog.h"
#include "depak/library/running_lock.h"
#include "depak/result_codes.h"

namespace {

const uint16_t kDefaultCursorIntervalMs = 500;

int16_t g_backgroundMode;
int16_t g_cursorMode;
uint16_t g_cursorIntervalMs = kDefaultCursorIntervalMs;

WorkModes CurrentModes(void) {
  WorkModes modes = {g_backgroundMode, g_cursorMode, g_cursorIntervalMs};
  return modes;
}

}  // namespace

int16_t DEPAK_CALL DePak(const char *commandLine, char *output, uint16_t outputSize) {
  if (output) output[0] = '\0';
  if (!commandLine || !output) return kDepakBadCommandLine;
  WorkModes modes = CurrentModes();
  int16_t result = RunArchiveCommand(&modes, commandLine, output, outputSize);
  output[outputSize] = '\0';
  return result;
}

int16_t DEPAK_CALL DePakStream(const char *commandLine, DePakReportProc report, void *context) {
  if (!commandLine || !report) return kDepakBadCommandLine;
  WorkModes modes = CurrentModes();
  return StreamArchiveCommand(&modes, commandLine, report, context);
}

int16_t DEPAK_CALL DePakCheckArchive(const char *archiveName, int16_t mode) {
  if (!archiveName) return 0;
  WorkModes modes = CurrentModes();
  return CheckArchive(&modes, archiveName, mode);
}

int16_t DEPAK_CALL DePakConfigDialog(uint16_t ownerWindow, char *output, int16_t mode) {
  if (!output) return kDialogNotSaved;
  return RunConfigDialog(ownerWindow, output, mode);
}

int16_t DEPAK_CALL DePakSetCursorMode(int16_t mode) {
  int16_t previous = g_cursorMode;
  g_cursorMode = mode;
  return previous;
}

int16_t DEPAK_CALL DePakGetCursorMode(void) { return g_cursorMode; }

int16_t DEPAK_CALL DePakSetBackGroundMode(int16_t mode) {
  int16_t previous = g_backgroundMode;
  g_backgroundMode = mode;
  return previous;
}

int16_t DEPAK_CALL DePakGetBackGroundMode(void) { return g_backgroundMode; }

int16_t DEPAK_CALL DePakSetCursorInterval(uint16_t interval) {
  uint16_t previous = g_cursorIntervalMs;
  g_cursorIntervalMs = interval == 0 ? kDefaultCursorIntervalMs : interval;
  return static_cast<int16_t>(previous);
}

uint16_t DEPAK_CALL DePakGetCursorInterval(void) { return g_cursorIntervalMs; }

int16_t DEPAK_CALL DePakGetRunning(void) { return IsArchiveWorkRunning(); }
