// The program's section of the settings file ARCHIVER.INI.
#pragma once

#include <stdint.h>

extern const char kSettingsSection[];
extern const char kGroundModeKey[];
extern const char kCursorModeKey[];
extern const char kIntervalKey[];
extern const char kRetCodeKey[];

// The value stored under section and key, or defaultValue when there is none.
int16_t ReadSetting(const char *section, const char *key, int16_t defaultValue);

// Stores value as decimal text. A failed write is not reported.
void WriteSetting(const char *section, const char *key, int16_t value);

int16_t ReadGroundMode();
int16_t ReadCursorMode();
