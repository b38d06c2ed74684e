// The settings dialog of DEPAK.DLL on Windows: compression level, overwrite,
// OK and Cancel.
#pragma once

#include <stdint.h>

#include "depak/library/options.h"

// The modal dialog over ownerWindow (0: none), showing *options on entry.
// True when the user pressed OK, with the chosen options in *options
// (compression level -1..9, overwrite 0/1); false on Cancel or when no window
// can be shown (no interactive desktop), *options then unchanged.
bool RunConfigWindow(uint16_t ownerWindow, LibraryOptions *options);
