// The shared settings table through the get rows of the program: on Linux
// over our own profile reader, under Wine over the system's.

#include <optional>
#include <string>

#include "tests/e2e/ini_text.h"
#include "tests/e2e/ovak_test.h"
#include "tests/windows/settings_table.h"

namespace {

// RetCode as the settings file holds it, past a byte-order mark that the run kept.
std::optional<std::string> RecordedResult(const std::string &settings) {
  const std::string mark = "\xEF\xBB\xBF";
  bool marked = settings.compare(0, mark.size(), mark) == 0;
  return IniValue(marked ? settings.substr(mark.size()) : settings, "HESTRAL", "RetCode");
}

TEST_F(OvakTest, EveryGetRowReadsTheSharedSettingsTableAlike) {
  for (const SettingsCase &c : SettingsTable()) {
    SCOPED_TRACE(c.name);
    WriteFile(SettingsPath(), c.content);
    int16_t expected = UnderWine() && c.systemValue ? *c.systemValue : c.value;
    ProcessResult run = Run({"f" + GetWordFor(c.key)});
    EXPECT_EQ(run.exitStatus, static_cast<uint16_t>(expected) & 0xFF);
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(RecordedResult(SettingsText()), std::to_string(expected)) << SettingsText();
  }
}

}  // namespace
