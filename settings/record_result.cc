/*
 * Stores a run's result as a setting; a zero flag leaves the old one in place.
 */
#include "settings/record_result.h"

#include "settings/settings_file.h"

void RecordResult(CommandResult result, uint16_t reportFlag) {
  if (reportFlag) WriteSetting(kSettingsSection, kRetCodeKey, result);
}
