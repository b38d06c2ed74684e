#include "depak/library/options.h"

#include <stdio.h>
#include <string.h>

#include "depak/library/options_profile.h"

namespace {

const char kCompressionLevelKey[] = "CompressionLevel";
const char kOverwriteKey[] = "Overwrite";
const char kMemoryLimitKey[] = "MemoryLimitMB";
const char kWatchdogKey[] = "WatchdogSeconds";
const char kNameCodePageKey[] = "NameCodePage";

// Enough for any number in range, with blanks and a sign; a longer value is
// cut and then reads as no number.
const size_t kOptionTextSize = 24;

// The integer written under key when it is one (an optional sign, decimal
// digits and nothing else) from lowest to highest, else defaultValue: a
// value out of range is never reduced into it.
int ReadOption(const char *key, int defaultValue, int lowest, int highest) {
  char text[kOptionTextSize];
  ReadOptionsText(key, text, sizeof text);
  const char *digits = text[0] == '-' || text[0] == '+' ? text + 1 : text;
  if (*digits == '\0' || strspn(digits, "0123456789") != strlen(digits)) return defaultValue;
  // At most 20 digits of a cut text: a long long holds them once capped.
  long long value = 0;
  for (const char *digit = digits; *digit && value <= highest; ++digit)
    value = value * 10 + (*digit - '0');
  if (text[0] == '-') value = -value;
  return value < lowest || value > highest ? defaultValue : static_cast<int>(value);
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
  // 0 stands for the default of each.
  int memory = ReadOption(kMemoryLimitKey, 0, 0, kHighestOptionNumber);
  options->memoryLimitMb = memory == 0 || static_cast<unsigned>(memory) > kLeastMemoryLimitMb
                               ? static_cast<unsigned>(memory)
                               : kLeastMemoryLimitMb;
  int watchdog = ReadOption(kWatchdogKey, 0, 0, kHighestOptionNumber);
  options->watchdogSeconds = watchdog != 0 ? static_cast<unsigned>(watchdog) : kDefaultWatchdogSeconds;
  // 0 to 65535; 0, or one the engine cannot convert from, is the system's default.
  options->nameCodePage =
      static_cast<unsigned>(ReadOption(kNameCodePageKey, 0, 0, kHighestOptionNumber));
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
