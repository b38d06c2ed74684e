// The rows of the command table and their words. The words of rows 1 to 10
// are also the names of the library's entry points, so the one table serves
// the command words and the binding.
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

// In row order: a word's position is its CommandRow.
extern const char *const kCommandTable[kCommandCount];
