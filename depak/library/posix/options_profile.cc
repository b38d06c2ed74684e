#include "depak/library/options_profile.h"

#include "profile/profile_file.h"

namespace {
const char kProfileName[] = "ARCHIVER.INI";
const char kSection[] = "DEPAK";
}  // namespace

uint16_t ReadOptionsInt(const char *key, int16_t defaultValue) {
  return NamedProfileReadInt(kProfileName, kSection, key, defaultValue);
}

bool WriteOptionsString(const char *key, const char *value) {
  return NamedProfileWriteString(kProfileName, kSection, key, value);
}
