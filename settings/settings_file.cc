/*
 * Reads and writes 16-bit settings as decimal text through the platform's profile calls, all on
 * one file name.
 */
#include "settings/settings_file.h"

#include "platform/platform.h"

const char kSettingsSection[] = "HESTRAL";
const char kGroundModeKey[] = "GroundMode";
const char kCursorModeKey[] = "CursorMode";
const char kIntervalKey[] = "Interval";
const char kRetCodeKey[] = "RetCode";

namespace {

const char kSettingsFileName[] = "ARCHIVER.INI";
// The longest value, -32768, takes 6 characters and the ending NUL, so 16 bytes are ample.
const size_t kValueTextSize = 16;

}  // namespace

int16_t ReadSetting(const char *section, const char *key, int16_t defaultValue) {
  // The cast narrows the platform's number to the 16 bits that settings hold.
  return static_cast<int16_t>(PlatformGetProfileInt(section, key, defaultValue, kSettingsFileName));
}

void WriteSetting(const char *section, const char *key, int16_t value) {
  char text[kValueTextSize];
  PlatformFormat(text, sizeof text, "%d", value);
  PlatformWriteProfileString(section, key, text, kSettingsFileName);
}

int16_t ReadGroundMode() { return ReadSetting(kSettingsSection, kGroundModeKey, 0); }

int16_t ReadCursorMode() { return ReadSetting(kSettingsSection, kCursorModeKey, 0); }
