// The profile file on POSIX systems: where a bare profile name lives, and how
// a value is read from it or written into it.
//
// Writing takes an exclusive lock on a lock file beside the profile (waiting
// for its turn), reads the current bytes, changes only the key's line, writes
// the result to a new file beside the old one, flushes it to disk, renames it
// over the old one and flushes the folder. A reader therefore sees the old
// file or the new one, whole; a crash at any step leaves one of the two; and
// concurrent writers each apply their change to the latest file. A profile
// that is a symbolic link has its target replaced and stays a link; the new
// file keeps the old one's permissions.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Full path of the profile file of that bare name:
// $XDG_CONFIG_HOME/NAME when XDG_CONFIG_HOME is absolute, else
// $HOME/.config/NAME. False when no path can be formed or it does not fit.
bool ProfilePathFor(const char *fileName, char *path, size_t pathSize);

// The integer under section and key, or defaultValue when the file, the
// section or the key is absent or the value is empty.
uint16_t ProfileReadInt(const char *path, const char *section, const char *key,
                        int16_t defaultValue);

// Stores value under section and key as described above, making the folder
// when it is missing. False when nothing could be written.
bool ProfileWriteString(const char *path, const char *section, const char *key,
                        const char *value);
