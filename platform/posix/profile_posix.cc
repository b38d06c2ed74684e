#include "platform/platform.h"
#include "profile/profile_file.h"

uint16_t PlatformGetProfileInt(const char *section, const char *key, int16_t defaultValue,
                               const char *fileName) {
  return NamedProfileReadInt(fileName, section, key, defaultValue);
}

bool PlatformWriteProfileString(const char *section, const char *key, const char *value,
                                const char *fileName) {
  return NamedProfileWriteString(fileName, section, key, value);
}
