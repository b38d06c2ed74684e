#include "depak/library/options_profile.h"

#include <windows.h>

namespace {
const char kProfileName[] = "ARCHIVER.INI";
const char kSection[] = "DEPAK";
}  // namespace

uint16_t ReadOptionsInt(const char *key, int16_t defaultValue) {
  return static_cast<uint16_t>(GetPrivateProfileIntA(kSection, key, defaultValue, kProfileName));
}

bool WriteOptionsString(const char *key, const char *value) {
  return WritePrivateProfileStringA(kSection, key, value, kProfileName) != 0;
}
