/*
 * Keeps the library's options as integers in one section of ARCHIVER.INI, through the platform's
 * profile functions. Reading replaces a value that does not fit its range, so callers need no
 * checks of their own. Saving covers the compression level and the overwrite flag; the memory
 * limit and the watchdog time are only read here.
 */
#include "depak/library/options.h"

#include <stdint.h>
#include <stdio.h>

// The profile functions that ovak itself reads ARCHIVER.INI with: on Windows
// the system's (a bare name is the file in the Windows folder), elsewhere
// ours by the same rules.
#include "platform/platform.h"

namespace {

const char kProfileName[] = "ARCHIVER.INI";
const char kSection[] = "DEPAK";
const char kCompressionLevelKey[] = "CompressionLevel";
const char kOverwriteKey[] = "Overwrite";
const char kMemoryLimitKey[] = "MemoryLimitMB";
const char kWatchdogKey[] = "WatchdogSeconds";

uint16_t ReadInt(const char *key, int16_t defaultValue) {
  return PlatformGetProfileInt(kSection, key, defaultValue, kProfileName);
}

int ReadOption(const char *key, int defaultValue, int lowest, int highest) {
  // The profile value arrives as 16 unsigned bits: a stored -1 is read as 65535, and the cast
  // makes it -1 again before the range check.
  int value = static_cast<int16_t>(ReadInt(key, static_cast<int16_t>(defaultValue)));
  return value < lowest || value > highest ? defaultValue : value;
}

bool WriteOption(const char *key, int value) {
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  return PlatformWriteProfileString(kSection, key, text, kProfileName);
}

}  // namespace

void ReadLibraryOptions(LibraryOptions *options) {
  // The default of -1 is also the lower bound, so -1 to 9 pass and 12 reads as -1.
  options->compressionLevel = ReadOption(kCompressionLevelKey, kDefaultCompressionLevel,
                                         kDefaultCompressionLevel, kHighestCompressionLevel);
  options->overwriteByDefault = ReadOption(kOverwriteKey, 0, 0, 1);
  // Both are read as 0 to 65535; 0 stands for the default.
  unsigned memory = ReadInt(kMemoryLimitKey, 0);
  options->memoryLimitMb =
      memory == 0 || memory > kLeastMemoryLimitMb ? memory : kLeastMemoryLimitMb;
  unsigned watchdog = ReadInt(kWatchdogKey, 0);
  options->watchdogSeconds = watchdog != 0 ? watchdog : kDefaultWatchdogSeconds;
}

bool SaveLibraryOptions(const LibraryOptions *options) {
  // The second key is written only after the first succeeded; if the second fails, the new
  // compression level is already stored.
  return WriteOption(kCompressionLevelKey, options->compressionLevel) &&
         WriteOption(kOverwriteKey, options->overwriteByDefault);
}

void FormatLibraryOptions(const LibraryOptions *options, char *text, size_t textSize) {
  snprintf(text, textSize, "%s=%d\n%s=%d\n", kCompressionLevelKey, options->compressionLevel,
           kOverwriteKey, options->overwriteByDefault);
}
