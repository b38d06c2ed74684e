// The profile file on POSIX systems: where a bare profile name lives, and how
// a value is read from it or written into it.
//
// Writing takes an exclusive lock on the lock file NAME.lock beside the
// profile (made when missing, never removed; flock, waiting for its turn),
// reads the current bytes, changes only the key's line, writes the result to
// a new file beside the old one, flushes it to disk, renames it over the old
// one and flushes the folder. A reader takes no lock: it sees the old file or
// the new one, whole; a crash at any step leaves one of the two; and
// concurrent writers each apply their change to the latest file. A value that
// is already there, byte for byte, is not written at all. A profile that is a
// symbolic link has its target replaced (the lock lies beside the target) and
// stays a link; the new file keeps the old one's permissions and, where the
// writer may give it away, its owner. A failed write removes its new file and
// leaves the old one as it was.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Full path of the profile file of that bare name:
// $XDG_CONFIG_HOME/NAME when XDG_CONFIG_HOME is absolute, else
// $HOME/.config/NAME (the user's home from the password file when HOME is
// unset or empty). False for a name that is empty, "." or ".." or holds a
// '/', and when no path can be formed or it does not fit.
bool ProfilePathFor(const char *fileName, char *path, size_t pathSize);

// The integer under section and key, or defaultValue when the file, the
// section or the key is absent, the file cannot be read, or the value is empty.
uint16_t ProfileReadInt(const char *path, const char *section, const char *key,
                        int16_t defaultValue);

// The text under section and key (as ProfileFindValue gives it), cut to
// textSize - 1 bytes and terminated; false, with text empty, when the file,
// the section or the key is absent or the file cannot be read.
bool ProfileReadString(const char *path, const char *section, const char *key, char *text,
                       size_t textSize);

// Stores value under section and key as described above, making the missing
// folders (mode 0700). False when nothing could be written, or when a name or
// the value holds a line end (or a name would read back as something else).
bool ProfileWriteString(const char *path, const char *section, const char *key, const char *value);

// As ProfileReadInt, ProfileReadString and ProfileWriteString, for the profile of that bare
// name (ProfilePathFor): what the system's profile functions do on Windows.
uint16_t NamedProfileReadInt(const char *fileName, const char *section, const char *key,
                             int16_t defaultValue);
bool NamedProfileReadString(const char *fileName, const char *section, const char *key,
                            char *text, size_t textSize);
bool NamedProfileWriteString(const char *fileName, const char *section, const char *key,
                             const char *value);
