// The library's settings file on Windows, through the system's own profile
// functions: a bare name is the file of that name in the Windows folder,
// where ovak.exe reads ARCHIVER.INI too.
#include <string.h>
#include <windows.h>

#include "profile/profile_file.h"

bool ProfilePathFor(const char *fileName, char *path, size_t pathSize) {
  size_t length = strlen(fileName);
  if (length == 0 || length >= pathSize || strpbrk(fileName, "\\/:") != nullptr) return false;
  memcpy(path, fileName, length + 1);
  return true;
}

uint16_t ProfileReadInt(const char *path, const char *section, const char *key,
                        int16_t defaultValue) {
  return static_cast<uint16_t>(GetPrivateProfileIntA(section, key, defaultValue, path));
}

bool ProfileWriteString(const char *path, const char *section, const char *key, const char *value) {
  return WritePrivateProfileStringA(section, key, value, path) != 0;
}
