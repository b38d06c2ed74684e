// Our Windows DEPAK.DLL's windows under a Wine without a display, as in the
// headless suites: nothing is shown, nothing waits for a user.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"
#include "tests/windows/window_run.h"
#include "tests/windows/wine_run.h"

namespace {

// Mode 0 opens a dialog when there is a display; here it must report and exit with 0 like the
// others. The settings leave out Overwrite, so the report also shows its default, 0.
TEST(HeadlessWindowsUiTest, TheDialogOnlyReportsInEveryMode) {
  ASSERT_TRUE(WinePrefixGiven()) << "WINEPREFIX names no prefix";
  const std::string settings = "[DEPAK]\r\nCompressionLevel=5\r\n";
  ScopedTempDir folder;
  std::string workFile = folder.Join("work.txt");
  for (const char *mode : {"0", "1", "7"}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    // Written anew for each mode, so that a change made by one can't affect the next.
    WriteFile(WineSettingsPath(), settings);
    ProcessResult run =
        RunWineProgram("ovak.exe", {"DePakConfigDialog", WindowsPath(workFile), mode}, false);
    EXPECT_EQ(run.exitStatus, 0) << run.standardOutput;
    std::string report, stored;
    ASSERT_TRUE(ReadFile(workFile, &report));
    EXPECT_EQ(report, "CompressionLevel=5\nOverwrite=0\n");
    ReadFile(WineSettingsPath(), &stored);
    // Compares the raw bytes, so even changed line ends would fail.
    EXPECT_EQ(stored, settings);
  }
}

// The check program gives its verdict as its exit status; one that hangs is ended by force and
// fails with 124.
TEST(HeadlessWindowsUiTest, TheProgressWindowDoesNotStart) {
  ASSERT_TRUE(WinePrefixGiven()) << "WINEPREFIX names no prefix";
  ProcessResult run = RunWineProgram("progress_window_check.exe", {"headless"}, false);
  EXPECT_EQ(run.exitStatus, 0) << run.standardOutput;
}

}  // namespace
