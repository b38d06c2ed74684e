// The command words. A word's row number selects its action, and the words
// of rows 1 to 10 are also the names of the library's entry points.
#pragma once

enum CommandRow {
  kRowGetVersion = 0,
  kRowGetRunning,
  kRowGetBackGroundMode,
  kRowSetBackGroundMode,
  kRowGetCursorMode,
  kRowSetCursorMode,
  kRowGetCursorInterval,
  kRowSetCursorInterval,
  kRowArchiveCommand,
  kRowCheckArchive,
  kRowConfigDialog,
  kCommandCount,
  kNoRow = -1,
};

extern const char *const kCommandTable[kCommandCount];

// The row whose word matches word whole, ASCII letters compared without
// regard to case; kNoRow when none does.
CommandRow FindCommand(const char *word);
