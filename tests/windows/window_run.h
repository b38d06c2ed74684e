// Runs of the Windows build's programs under Wine for the tests of our
// DEPAK.DLL's windows: on the X server that OVAK_XVFB_DISPLAY names
// (scripts/windows-test.sh starts an Xvfb), or without any display.
#pragma once

#include <string>
#include <vector>

#include "tests/support/process.h"

// Titles of the windows, as depak/library/windows/depak_windows.rc gives them.
extern const char kSettingsTitle[];
extern const char kProgressTitle[];

// A Windows program started under Wine, its output going to a file: the
// desktop process that Wine starts would hold a pipe open.
struct WineProgram {
  StartedProcess process;
  std::string outputFile;
};

// Starts a program of the Windows build folder (e.g. "ovak.exe") with these
// arguments, on the X server when withDisplay, in workingDirectory (empty: the
// test's own), ended by force after two minutes.
WineProgram StartWineProgram(const std::string &program, const std::vector<std::string> &args,
                             bool withDisplay, const std::string &workingDirectory = "");

// Waits for it: its exit status (124 when it was ended by force) and output.
ProcessResult FinishWineProgram(const WineProgram &program);

// Both at once.
ProcessResult RunWineProgram(const std::string &program, const std::vector<std::string> &args,
                             bool withDisplay);

// tests/windows/window_driver.exe's steps on the window of that title, on the X server.
ProcessResult DriveWindow(const std::string &title, const std::vector<std::string> &steps);

// Takes a picture of the X server's screen into OVAK_SCREENSHOT_DIR/name; true when it did.
bool TakeScreenshot(const std::string &name);

// The X server's display, or "" when the environment names none.
std::string XvfbDisplay();
