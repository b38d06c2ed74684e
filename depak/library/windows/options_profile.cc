/*
 * Keeps settings as strings in one section of a profile file, which the system looks for in the
 * Windows folder because its name has no path.
 */
#include "depak/library/options_profile.h"

#include <windows.h>

namespace {
const char kProfileName[] = "ARCHIVER.INI";
const char kSection[] = "DEPAK";
}  // namespace

void ReadOptionsText(const char *key, char *text, size_t textSize) {
  if (textSize == 0) return;
  text[0] = '\0';
  GetPrivateProfileStringA(kSection, key, "", text, static_cast<DWORD>(textSize), kProfileName);
}

// A null value deletes the key.
bool WriteOptionsString(const char *key, const char *value) {
  return WritePrivateProfileStringA(kSection, key, value, kProfileName) != 0;
}
