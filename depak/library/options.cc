#include "depak/library/options.h"

#include <stdint.h>
#include <stdio.h>

#include "depak/library/options_profile.h"

namespace {

const char kCompressionLevelKey[] = "CompressionLevel";
const char kOverwriteKey[] = "Overwrite";
const char kMemoryLimitKey[] = "MemoryLimitMB";
const char kWatchdogKey[] = "WatchdogSeconds";
const char kNameCodePageKey[] = "NameCodePage";

int ReadOption(const char *key, int defaultValue, int lowest, int highest) {
  int value = static_cast<int16_t>(ReadOptionsInt(key, static_cast<int16_t>(defaultValue)));
  return value < lowest || value > highest ? defaultValue : value;
}

bool WriteOption(const char *key, int value) {
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  return WriteOptionsString(key, text);
}

}  // namespace

void ReadLibraryOptions(LibraryOptions *options) {
  options->compressionLevel = ReadOption(kCompressionLevelKey, kDefaultCompressionLevel,
                                         kDefaultCompressionLevel, kHighestCompressionLevel);
  options->overwriteByDefault = ReadOption(kOverwriteKey, 0, 0, 1);
  // Both are read as 0 to 65535; 0 stands for the default.
  unsigned memory = ReadOptionsInt(kMemoryLimitKey, 0);
  options->memoryLimitMb =
      memory == 0 || memory > kLeastMemoryLimitMb ? memory : kLeastMemoryLimitMb;
  unsigned watchdog = ReadOptionsInt(kWatchdogKey, 0);
  options->watchdogSeconds = watchdog != 0 ? watchdog : kDefaultWatchdogSeconds;
  // 0 to 65535; 0, or one the engine cannot convert from, is the system's default.
  options->nameCodePage = ReadOptionsInt(kNameCodePageKey, 0);
}

bool SaveLibraryOptions(const LibraryOptions *options) {
  return WriteOption(kCompressionLevelKey, options->compressionLevel) &&
         WriteOption(kOverwriteKey, options->overwriteByDefault);
}

void FormatLibraryOptions(const LibraryOptions *options, char *text, size_t textSize) {
  snprintf(text, textSize, "%s=%d\n%s=%d\n", kCompressionLevelKey, options->compressionLevel,
           kOverwriteKey, options->overwriteByDefault);
}
