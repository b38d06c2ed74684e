// How the Windows half finds an entry point of a loaded library by its name;
// the build picks the 32-bit or the 64-bit way.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "platform/platform.h"

// The entry point name with argumentCount arguments, or null.
ProcAddress FindEntryPoint(HMODULE library, const char *name, uint16_t argumentCount);
