#include "depak/library/options.h"

#include <limits.h>
#include <stdint.h>
#include <stdio.h>

#include "profile/profile_file.h"

namespace {

const char kProfileName[] = "ARCHIVER.INI";
const char kSection[] = "DEPAK";
const char kCompressionLevelKey[] = "CompressionLevel";
const char kOverwriteKey[] = "Overwrite";
const char kMemoryLimitKey[] = "MemoryLimitMB";
const char kWatchdogKey[] = "WatchdogSeconds";

int ReadOption(const char *path, const char *key, int defaultValue, int lowest, int highest) {
  int value =
      static_cast<int16_t>(ProfileReadInt(path, kSection, key, static_cast<int16_t>(defaultValue)));
  return value < lowest || value > highest ? defaultValue : value;
}

bool WriteOption(const char *path, const char *key, int value) {
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  return ProfileWriteString(path, kSection, key, text);
}

}  // namespace

void ReadLibraryOptions(LibraryOptions *options) {
  options->compressionLevel = kDefaultCompressionLevel;
  options->overwriteByDefault = 0;
  options->memoryLimitMb = 0;
  options->watchdogSeconds = kDefaultWatchdogSeconds;
  char path[PATH_MAX];
  if (!ProfilePathFor(kProfileName, path, sizeof path)) return;
  options->compressionLevel = ReadOption(path, kCompressionLevelKey, kDefaultCompressionLevel,
                                         kDefaultCompressionLevel, kHighestCompressionLevel);
  options->overwriteByDefault = ReadOption(path, kOverwriteKey, 0, 0, 1);
  // Both are read as 0 to 65535; 0 stands for the default.
  unsigned memory = ProfileReadInt(path, kSection, kMemoryLimitKey, 0);
  options->memoryLimitMb = memory == 0 || memory > kLeastMemoryLimitMb ? memory : kLeastMemoryLimitMb;
  unsigned watchdog = ProfileReadInt(path, kSection, kWatchdogKey, 0);
  if (watchdog != 0) options->watchdogSeconds = watchdog;
}

bool SaveLibraryOptions(const LibraryOptions *options) {
  char path[PATH_MAX];
  return ProfilePathFor(kProfileName, path, sizeof path) &&
         WriteOption(path, kCompressionLevelKey, options->compressionLevel) &&
         WriteOption(path, kOverwriteKey, options->overwriteByDefault);
}

void FormatLibraryOptions(const LibraryOptions *options, char *text, size_t textSize) {
  snprintf(text, textSize, "%s=%d\n%s=%d\n", kCompressionLevelKey, options->compressionLevel,
           kOverwriteKey, options->overwriteByDefault);
}
