/*
 * Turns a bare profile name into a full path, then reads or writes there. When no path can be
 * formed, a read gives the default and a write gives false, with no file touched.
 */
#include <limits.h>

#include "platform/platform.h"
#include "profile/profile_file.h"

uint16_t PlatformGetProfileInt(const char *section, const char *key, int16_t defaultValue,
                               const char *fileName) {
  char path[PATH_MAX];
  if (!ProfilePathFor(fileName, path, sizeof path)) return static_cast<uint16_t>(defaultValue);
  return ProfileReadInt(path, section, key, defaultValue);
}

bool PlatformWriteProfileString(const char *section, const char *key, const char *value,
                                const char *fileName) {
  char path[PATH_MAX];
  return ProfilePathFor(fileName, path, sizeof path) &&
         ProfileWriteString(path, section, key, value);
}
