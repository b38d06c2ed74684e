// The library's options live in its own section of ARCHIVER.INI, which ovak
// reads and writes too: through the same profile code as ovak's on POSIX
// systems (profile/), through the system's own profile functions on Windows
// (a bare name is the file in the Windows folder).
#pragma once

#include <stdint.h>

// The integer under key in the library's section, or defaultValue, as the
// profile functions read it (modulo 65536).
uint16_t ReadOptionsInt(const char *key, int16_t defaultValue);

// Stores value under key in the library's section; false when it could not.
bool WriteOptionsString(const char *key, const char *value);
