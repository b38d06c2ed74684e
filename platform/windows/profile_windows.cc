// The system's own profile functions: a bare file name means the file of
// that name in the Windows folder.

#include <windows.h>

#include "platform/platform.h"

uint16_t PlatformGetProfileInt(const char *section, const char *key, int16_t defaultValue,
                               const char *fileName) {
  return static_cast<uint16_t>(GetPrivateProfileIntA(section, key, defaultValue, fileName));
}

bool PlatformWriteProfileString(const char *section, const char *key, const char *value,
                                const char *fileName) {
  return WritePrivateProfileStringA(section, key, value, fileName) != 0;
}
