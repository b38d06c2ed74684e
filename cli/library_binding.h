// DEPAK.DLL beside depak's own executable, loaded once for the run. Each
// system has its half (posix/, windows/); the streamed command of
// depak/library/depak_stream.h is what depak uses of it.
#pragma once

#include <stddef.h>

#include "depak/library/depak_stream.h"

struct DepakLibrary {
  DePakStreamProc stream;
  DePakSetCursorModeProc setCursorMode;
  // The cursor mode draws a bar on a terminal's standard error (POSIX); on
  // Windows it opens a window, which a console program does not want.
  bool cursorModeDrawsOnTerminal;
};

// False, with problem (UTF-8, one line), when the library cannot be loaded
// or lacks those entry points.
bool LoadDepakLibrary(DepakLibrary *library, char *problem, size_t problemSize);
