// The loaded archiver library and its entry points.
#pragma once

#include <stdint.h>

#include "archiver/command_rows.h"
#include "platform/platform.h"

struct ArchiverBinding {
  // 0 while no library is loaded; the loader's error code (below 32) after
  // a failed load; the library's handle after a successful one.
  ModuleHandle module;
  // Indexed by the command row that bears the entry point's name; row 0
  // names no entry point. A slot is null when the library lacks it.
  ProcAddress entryPoints[kCommandCount];
};

extern ArchiverBinding g_archiver;

const uint16_t kBindSucceeded = 2;

// Loads DEPAK.DLL and looks up its ten entry points. Returns kBindSucceeded,
// or 0 when the library did not load.
uint16_t BindArchiver();

// Releases the library if one is loaded.
void ReleaseArchiver();

// The entry point of row, as the type Proc, or null when it is missing.
template <typename Proc>
Proc BoundEntryPoint(CommandRow row) {
  return reinterpret_cast<Proc>(g_archiver.entryPoints[row]);
}
