// The library's options live in its own section of ARCHIVER.INI, which ovak
// reads and writes too: through the same profile code as ovak's on POSIX
// systems (profile/), through the system's own profile functions on Windows
// (a bare name is the file in the Windows folder).
#pragma once

#include <stddef.h>

// The text under key in the library's section, cut to textSize - 1 bytes and
// terminated; empty when the file or the key is absent.
void ReadOptionsText(const char *key, char *text, size_t textSize);

// Stores value under key in the library's section; false when it could not.
bool WriteOptionsString(const char *key, const char *value);
