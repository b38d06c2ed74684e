// Our Windows DEPAK.DLL's windows under Wine on an X server: the settings
// dialog through ovak.exe DePakConfigDialog, found by its title and worked
// by the window driver, and the progress window driven by its test program.
// Each leaves a screenshot in OVAK_SCREENSHOT_DIR.
#include <gtest/gtest.h>
#include <stdint.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "depak/library/windows/window_resources.h"
#include "tests/support/folder_entries.h"
#include "tests/support/temp_dir.h"
#include "tests/windows/window_run.h"
#include "tests/windows/wine_run.h"

namespace {

// The dialog buttons' numbers, IDOK and IDCANCEL of the system's headers.
const int kOkButton = 1;
const int kCancelButton = 2;
const int kSaved = 1;
const int kNotSaved = 0;
const std::string kWaitForWindow = "wait:30000";
const std::string kWaitUntilGone = "gone:15000";

std::string Control(const char *verb, int id) {
  return std::string(verb) + ":" + std::to_string(id);
}

std::string Control(const char *verb, int id, int value) {
  return Control(verb, id) + ":" + std::to_string(value);
}

// A line of the driver's "show" step.
std::string Shown(int id, const std::string &value) {
  return std::to_string(id) + "=" + value + "\n";
}

// The settings file as lines ending in "\n", whatever Wine ended them with.
std::string SettingsText() {
  std::string text;
  ReadFile(WineSettingsPath(), &text);
  std::string lines;
  for (char c : text)
    if (c != '\r') lines += c;
  return lines;
}

class WindowsUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WinePrefixGiven()) << "WINEPREFIX names no prefix";
    ASSERT_FALSE(XvfbDisplay().empty()) << "OVAK_XVFB_DISPLAY names no X server";
    WriteFile(WineSettingsPath(), kStoredSettings);
  }

  // ovak.exe DePakConfigDialog in mode 0, its dialog waited for.
  WineProgram StartDialog() {
    WineProgram ovak =
        StartWineProgram("ovak.exe", {"DePakConfigDialog", WindowsPath(workFile_), "0"}, true);
    ProcessResult shown = DriveWindow(kSettingsTitle, {kWaitForWindow});
    EXPECT_EQ(shown.exitStatus, 0) << shown.standardOutput;
    return ovak;
  }

  std::string Report() {
    std::string report;
    EXPECT_TRUE(ReadFile(workFile_, &report)) << "no work file";
    return report;
  }

  const std::string kProgramSection = "[HESTRAL]\nGroundMode=1\n";
  const std::string kStoredSettings =
      kProgramSection + "[DEPAK]\nCompressionLevel=2\nOverwrite=1\n";
  const std::string kStoredReport = "CompressionLevel=2\nOverwrite=1\n";
  ScopedTempDir folder_;
  std::string workFile_ = folder_.Join("work.txt");
};

struct ChoiceCase {
  const char *name;
  int levelItem;  // 0: the format's default, then 0 to 9
  int overwrite;
  const char *report;
};

TEST_F(WindowsUiTest, OkSavesTheChosenOptionsAndReportsThem) {
  const ChoiceCase cases[] = {
      {"level 7, no overwrite", 8, 0, "CompressionLevel=7\nOverwrite=0\n"},
      {"the format's default", 0, 1, "CompressionLevel=-1\nOverwrite=1\n"},
      {"store only", 1, 1, "CompressionLevel=0\nOverwrite=1\n"},
  };
  bool first = true;
  for (const ChoiceCase &c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(WineSettingsPath(), kStoredSettings);
    WineProgram ovak = StartDialog();
    // The stored options are what the dialog opens with: level 2 is item 3.
    ProcessResult shown = DriveWindow(kSettingsTitle, {Control("show", DEPAK_SETTINGS_LEVEL),
                                                       Control("show", DEPAK_SETTINGS_OVERWRITE)});
    EXPECT_EQ(shown.standardOutput,
              Shown(DEPAK_SETTINGS_LEVEL, "3") + Shown(DEPAK_SETTINGS_OVERWRITE, "1"));
    if (first) {
      EXPECT_TRUE(TakeScreenshot("config-dialog.png"));
    }
    first = false;
    ProcessResult pressed =
        DriveWindow(kSettingsTitle, {Control("select", DEPAK_SETTINGS_LEVEL, c.levelItem),
                                     Control("check", DEPAK_SETTINGS_OVERWRITE, c.overwrite),
                                     Control("press", kOkButton), kWaitUntilGone});
    EXPECT_EQ(pressed.exitStatus, 0) << pressed.standardOutput;
    ProcessResult run = FinishWineProgram(ovak);
    EXPECT_EQ(run.exitStatus, kSaved) << run.standardOutput;
    EXPECT_EQ(Report(), c.report);
    EXPECT_EQ(SettingsText(), kProgramSection + "[DEPAK]\n" + c.report);
  }
}

TEST_F(WindowsUiTest, CancelChangesNothing) {
  WineProgram ovak = StartDialog();
  ProcessResult pressed =
      DriveWindow(kSettingsTitle, {Control("select", DEPAK_SETTINGS_LEVEL, 10),
                                   Control("check", DEPAK_SETTINGS_OVERWRITE, 0),
                                   Control("press", kCancelButton), kWaitUntilGone});
  EXPECT_EQ(pressed.exitStatus, 0) << pressed.standardOutput;
  ProcessResult run = FinishWineProgram(ovak);
  EXPECT_EQ(run.exitStatus, kNotSaved) << run.standardOutput;
  EXPECT_EQ(Report(), kStoredReport);
  EXPECT_EQ(SettingsText(), kStoredSettings);
}

// Nobody presses anything: a window would keep ovak.exe waiting until it is ended by force.
TEST_F(WindowsUiTest, ReportOnlyModeShowsNoWindow) {
  ProcessResult run =
      RunWineProgram("ovak.exe", {"DePakConfigDialog", WindowsPath(workFile_), "1"}, true);
  EXPECT_EQ(run.exitStatus, kNotSaved) << run.standardOutput;
  EXPECT_EQ(Report(), kStoredReport);
  EXPECT_EQ(SettingsText(), kStoredSettings);
}

TEST_F(WindowsUiTest, TheProgressWindowShowsTheWorkAndCancelAsksOnceForAStop) {
  WineProgram work = StartWineProgram("progress_window_check.exe", {"cancel"}, true);
  ProcessResult shown =
      DriveWindow(kProgressTitle, {kWaitForWindow, Control("show", DEPAK_PROGRESS_NAME),
                                   Control("show", DEPAK_PROGRESS_COUNTS)});
  EXPECT_EQ(shown.exitStatus, 0) << shown.standardOutput;
  EXPECT_NE(shown.standardOutput.find(
                Shown(DEPAK_PROGRESS_NAME, "docs/na\xc3\xafve \xe6\x97\xa5\xe6\x9c\xac.txt")),
            std::string::npos)
      << shown.standardOutput;
  EXPECT_NE(shown.standardOutput.find(" of 400 entries, "), std::string::npos)
      << shown.standardOutput;
  EXPECT_TRUE(TakeScreenshot("progress-window.png"));
  // The second press finds the work already stopping.
  ProcessResult cancelled =
      DriveWindow(kProgressTitle, {Control("press", kCancelButton), Control("press", kCancelButton),
                                   Control("show", DEPAK_PROGRESS_STATE), kWaitUntilGone});
  EXPECT_EQ(cancelled.exitStatus, 0) << cancelled.standardOutput;
  EXPECT_EQ(cancelled.standardOutput, Shown(DEPAK_PROGRESS_STATE, "stopping\xe2\x80\xa6"));
  ProcessResult run = FinishWineProgram(work);
  EXPECT_EQ(run.exitStatus, 0) << run.standardOutput;
  EXPECT_NE(run.standardOutput.find("stop requests: 1\n"), std::string::npos) << run.standardOutput;
}

TEST_F(WindowsUiTest, WorkThatEndsBeforeTheWindowIsDueShowsNothingAndLeavesNoHandle) {
  ProcessResult run = RunWineProgram("progress_window_check.exe", {"quick"}, true);
  EXPECT_EQ(run.exitStatus, 0) << run.standardOutput;
}

// Bytes that no compressor can shrink, so that adding them takes a while.
std::string IncompressibleBytes(size_t size, uint64_t seed) {
  std::string bytes(size, '\0');
  uint64_t state = seed * 0x9E3779B97F4A7C15u + 1;
  for (char &byte : bytes) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    byte = static_cast<char>(state >> 56);
  }
  return bytes;
}

// The real work: ovak.exe DePak a in the cursor mode that ovak stores for the
// calling program, slow enough (xz at level 6 over incompressible data) to be
// cancelled. Not level 9: xz's threads each hold a whole block of input, which
// the cancelled writer still compresses to its end before it lets go.
TEST_F(WindowsUiTest, CancelInTheProgressWindowInterruptsALargeAddAndLeavesNothing) {
  const int kInterrupted = 15;
  const int kFiles = 12;
  const size_t kFileBytes = 8u << 20;
  WriteFile(WineSettingsPath(), "[HESTRAL]\nCursorMode=1\n[DEPAK]\nCompressionLevel=6\n");
  ASSERT_EQ(mkdir(folder_.Join("input").c_str(), 0755), 0);
  for (int file = 0; file < kFiles; ++file) {
    WriteFile(folder_.Join("input/part-" + std::to_string(file) + ".bin"),
              IncompressibleBytes(kFileBytes, file));
  }
  const std::vector<std::string> before = FolderEntries(folder_.path());
  WineProgram ovak = StartWineProgram("ovak.exe", {"DePak", "work.txt", "a", "big.tar.xz", "input"},
                                      true, folder_.path());
  ProcessResult shown =
      DriveWindow(kProgressTitle, {kWaitForWindow, Control("show", DEPAK_PROGRESS_NAME)});
  EXPECT_EQ(shown.exitStatus, 0) << shown.standardOutput;
  // The entry at work, by its name as added: the folder or a file in it.
  EXPECT_NE(shown.standardOutput.find(std::to_string(DEPAK_PROGRESS_NAME) + "=input"),
            std::string::npos)
      << shown.standardOutput;
  EXPECT_TRUE(TakeScreenshot("progress-window-add.png"));
  ProcessResult cancelled =
      DriveWindow(kProgressTitle, {Control("press", kCancelButton), kWaitUntilGone});
  EXPECT_EQ(cancelled.exitStatus, 0) << cancelled.standardOutput;
  ProcessResult run = FinishWineProgram(ovak);
  EXPECT_EQ(run.exitStatus, kInterrupted) << run.standardOutput;
  std::string report;
  ReadFile(folder_.Join("work.txt"), &report);
  // Neither the archive nor a temporary beside it is left; only the work file is new.
  std::vector<std::string> after = FolderEntries(folder_.path());
  std::vector<std::string> expected = before;
  expected.push_back("work.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(after, expected) << report;
}

}  // namespace
