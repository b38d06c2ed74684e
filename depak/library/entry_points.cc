// The ten entry points of DEPAK.DLL, the only symbols it exports, and the
// modes that the caller sets for this process.

// Only the entry points declared here are visible outside the library.
#pragma GCC visibility push(default)
#include "archiver/depak_entry_points.h"
#pragma GCC visibility pop

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "depak/library/archive_work.h"
#include "depak/library/config_dialog.h"
#include "depak/library/password_prompt.h"
#include "depak/library/password_switch.h"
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

// The library's own report line, when the command never reached the engine.
int16_t Refuse(int16_t result, const char *line, char *output, uint16_t outputSize) {
  snprintf(output, outputSize + 1u, "%s\n", line);
  return result;
}

// The command with its password taken off the line or asked for
// (password_switch.h); the password and the line's copy are wiped after.
int16_t RunWithPassword(const WorkModes *modes, const char *commandLine, char *output,
                        uint16_t outputSize) {
  size_t length = strlen(commandLine);
  char *line = static_cast<char *>(malloc(length + 1));
  if (!line) return Refuse(kDepakOutOfMemory, "no memory for the archive work", output, outputSize);
  memcpy(line, commandLine, length + 1);
  char password[1025];
  bool confirm = false;
  PasswordWanted wanted = TakePasswordSwitch(line, password, sizeof password, &confirm);
  int16_t result = kDepakOk;
  if (wanted == PasswordWanted::kTooLong) {
    result = Refuse(kDepakBadCommandLine, "password longer than 1 KiB", output, outputSize);
  } else if (wanted == PasswordWanted::kAsk) {
    switch (AskForPassword(modes, confirm, password, sizeof password)) {
      case PasswordAnswer::kTyped:
        wanted = PasswordWanted::kGiven;
        break;
      case PasswordAnswer::kNobody:
        break;  // the engine says that nobody could be asked
      case PasswordAnswer::kDiffered:
        result = Refuse(kDepakPasswordNeeded, "password needed: the two typed differ", output,
                        outputSize);
        break;
      case PasswordAnswer::kTooLong:
        result = Refuse(kDepakBadCommandLine, "password longer than 1 KiB", output, outputSize);
        break;
    }
  }
  if (result == kDepakOk)
    result = RunArchiveCommand(modes, line, wanted == PasswordWanted::kGiven ? password : nullptr,
                               output, outputSize);
  WipeSecret(password, sizeof password);
  WipeSecret(line, length + 1);
  free(line);
  return result;
}

}  // namespace

int16_t DEPAK_CALL DePak(const char *commandLine, char *output, uint16_t outputSize) {
  if (output) output[0] = '\0';
  if (!commandLine || !output) return kDepakBadCommandLine;
  WorkModes modes = CurrentModes();
  int16_t result = RunWithPassword(&modes, commandLine, output, outputSize);
  output[outputSize] = '\0';
  return result;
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
