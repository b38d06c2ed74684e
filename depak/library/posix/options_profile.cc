/*
 * Reads and writes option text through the shared profile code, fixing the file and section so
 * that callers pass only a key.
 */
#include "depak/library/options_profile.h"

#include "profile/profile_file.h"

namespace {
const char kProfileName[] = "ARCHIVER.INI";
const char kSection[] = "DEPAK";
}  // namespace

void ReadOptionsText(const char *key, char *text, size_t textSize) {
  NamedProfileReadString(kProfileName, kSection, key, text, textSize);
}

bool WriteOptionsString(const char *key, const char *value) {
  return NamedProfileWriteString(kProfileName, kSection, key, value);
}
