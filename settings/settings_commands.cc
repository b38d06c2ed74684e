/*
 * Get commands answer with a stored setting or its default; set commands turn an argument into a
 * 16-bit number and store it under the matching key.
 */
#include "settings/settings_commands.h"

#include "settings/arg_number.h"
#include "settings/settings_file.h"

namespace {

// A set command answers 1 whatever the write did.
CommandResult StoreElement2(const char *key, const ArgList &args) {
  // Text such as 70000 is stored as 4464, its value modulo 65536.
  WriteSetting(kSettingsSection, key, ParseArgNumber(args.elements[2]));
  return 1;
}

}  // namespace

CommandResult GetBackGroundModeCommand(const ArgList &) { return ReadGroundMode(); }

CommandResult SetBackGroundModeCommand(const ArgList &args) {
  return StoreElement2(kGroundModeKey, args);
}

CommandResult GetCursorModeCommand(const ArgList &) { return ReadCursorMode(); }

CommandResult SetCursorModeCommand(const ArgList &args) {
  return StoreElement2(kCursorModeKey, args);
}

CommandResult GetCursorIntervalCommand(const ArgList &) {
  // Without a stored interval the answer is 1, where the two modes fall back to 0.
  return ReadSetting(kSettingsSection, kIntervalKey, 1);
}

CommandResult SetCursorIntervalCommand(const ArgList &args) {
  return StoreElement2(kIntervalKey, args);
}
