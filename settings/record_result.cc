#include "settings/record_result.h"

#include "bridge/dispatch.h"
#include "settings/settings_file.h"

void RecordResult(CommandResult result) {
  if (g_reportFlag) WriteSetting(kSettingsSection, kRetCodeKey, result);
}
