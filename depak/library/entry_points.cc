// The ten entry points of DEPAK.DLL and its streamed command, the only
// symbols it exports, and the modes that the caller sets for this process.

// Only the entry points declared here are visible outside the library.
#pragma GCC visibility push(default)
#include "archiver/depak_entry_points.h"
#include "depak/library/depak_stream.h"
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

// Copies the modes, so work that has begun keeps the ones it started with.
WorkModes CurrentModes(void) {
  WorkModes modes = {g_backgroundMode, g_cursorMode, g_cursorIntervalMs};
  return modes;
}

// A command line with its password switch taken off (password_switch.h):
// the line's copy and the password, both wiped by ForgetPassword.
struct TakenPassword {
  char *line;
  size_t lineSize;
  char password[1025];
  bool given;
};

// Takes the password off commandLine, or asks for it (in UTF-8 when utf8,
// else in the code page of a DePak line). kDepakOk, or the result that
// refuses the command with problem its report line.
int16_t TakePassword(const WorkModes *modes, const char *commandLine, bool utf8,
                     TakenPassword *taken, const char **problem) {
  taken->lineSize = strlen(commandLine) + 1;
  taken->given = false;
  taken->password[0] = '\0';
  taken->line = static_cast<char *>(malloc(taken->lineSize));
  *problem = "no memory for the archive work";
  if (!taken->line) return kDepakOutOfMemory;
  memcpy(taken->line, commandLine, taken->lineSize);
  bool confirm = false;
  *problem = "password longer than 1 KiB";
  switch (TakePasswordSwitch(taken->line, taken->password, sizeof taken->password, &confirm)) {
    case PasswordWanted::kNone:
      return kDepakOk;
    case PasswordWanted::kGiven:
      taken->given = true;
      return kDepakOk;
    case PasswordWanted::kTooLong:
      return kDepakBadCommandLine;
    case PasswordWanted::kAsk:
      break;
  }
  switch (AskForPassword(modes, confirm, utf8, taken->password, sizeof taken->password)) {
    case PasswordAnswer::kTyped:
      taken->given = true;
      return kDepakOk;
    case PasswordAnswer::kNobody:
      return kDepakOk;  // the engine says that nobody could be asked
    case PasswordAnswer::kDiffered:
      *problem = "password needed: the two typed differ";
      return kDepakPasswordNeeded;
    case PasswordAnswer::kTooLong:
      return kDepakBadCommandLine;
  }
  return kDepakOk;
}

void ForgetPassword(TakenPassword *taken) {
  WipeSecret(taken->password, sizeof taken->password);
  if (!taken->line) return;
  WipeSecret(taken->line, taken->lineSize);
  free(taken->line);
}

}  // namespace

int16_t DEPAK_CALL DePak(const char *commandLine, char *output, uint16_t outputSize) {
  if (output) output[0] = '\0';
  if (!commandLine || !output) return kDepakBadCommandLine;
  WorkModes modes = CurrentModes();
  TakenPassword taken;
  const char *problem = nullptr;
  int16_t result = TakePassword(&modes, commandLine, false, &taken, &problem);
  if (result == kDepakOk)
    result = RunArchiveCommand(&modes, taken.line, taken.given ? taken.password : nullptr, output,
                               outputSize);
  else
    snprintf(output, outputSize + 1u, "%s\n", problem);
  ForgetPassword(&taken);
  output[outputSize] = '\0';
  return result;
}

int16_t DEPAK_CALL DePakStream(const char *commandLine, DePakReportProc report, void *context,
                               uint32_t flags) {
  if (!commandLine || !report) return kDepakBadCommandLine;
  WorkModes modes = CurrentModes();
  bool standardStreams = (flags & DePakStreamStandardStreams) != 0;
  TakenPassword taken;
  const char *problem = nullptr;
  int16_t result = TakePassword(&modes, commandLine, true, &taken, &problem);
  if (result == kDepakOk) {
    result = StreamArchiveCommand(&modes, taken.line, taken.given ? taken.password : nullptr,
                                  standardStreams, report, context);
  } else {
    report(context, problem, static_cast<uint32_t>(strlen(problem)), 1);
    report(context, "\n", 1, 1);
  }
  ForgetPassword(&taken);
  return result;
}

int16_t DEPAK_CALL DePakCheckArchive(const char *archiveName, int16_t mode) {
  if (!archiveName) return 0;
  WorkModes modes = CurrentModes();
  return CheckArchive(&modes, archiveName, mode);
}

int16_t DEPAK_CALL DePakConfigDialog(uint16_t ownerWindow, char *output, int16_t mode) {
  // Without output there is nowhere to leave the report, so the user is not asked and nothing is
  // saved.
  if (!output) return kDialogNotSaved;
  return RunConfigDialog(ownerWindow, output, mode);
}

// Returns the previous mode, so that a caller can put it back afterwards.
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
  // 0 selects the default, so the stored interval is never 0.
  g_cursorIntervalMs = interval == 0 ? kDefaultCursorIntervalMs : interval;
  // An interval above 32767 comes back negative: 40000 returns as -25536. DePakGetCursorInterval
  // gives the same value unsigned.
  return static_cast<int16_t>(previous);
}

uint16_t DEPAK_CALL DePakGetCursorInterval(void) { return g_cursorIntervalMs; }

int16_t DEPAK_CALL DePakGetRunning(void) { return IsArchiveWorkRunning(); }
