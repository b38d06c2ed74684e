// Runs of the Windows build under Wine, for the end-to-end fixture. When the
// environment names the Windows build folder (OVAK_WINDOWS_BUILD_DIR) and a
// Wine prefix (WINEPREFIX), a run of ovak becomes
//   wine runner.exe Z:\...\ovak.exe COMMAND-FILE
// with the command-line text in the file, so that its bytes reach ovak.exe
// unchanged, and the full exit code comes back on the runner's output.
#pragma once

#include <string>
#include <vector>

#include "tests/support/process.h"

// True when the end-to-end tests run the Windows build under Wine.
bool UnderWine();

// True when WINEPREFIX names the prefix to run in.
bool WinePrefixGiven();

// A file of the Windows build folder, by its path relative to that folder.
std::string WindowsBuildPath(const std::string &name);

// The Windows build's fake library, whole or partial, of the kind that
// OVAK_FAKE_DEPAK_KIND names (a 32-bit build has "cdecl" and "decorated"
// beside the contract's own, which an empty kind names).
std::string WindowsFakeLibrary(bool partial);

// The same file or folder as a Windows program names it (Wine's drive Z: is the root).
std::string WindowsPath(const std::string &unixPath);

// Where the system's profile functions keep a bare ARCHIVER.INI: C:\windows.
std::string WineSettingsPath();

// The system folder that the safe library search looks in.
std::string WineSystemFolder();

// Whether a program started with these arguments would receive them whole: a
// Windows command line holds at most 32767 characters.
bool FitsWindowsCommandLine(const std::string &program, const std::vector<std::string> &args);

// Runs program (a Linux path to a Windows program) with the command-line text
// that the Linux entry would make of args. The result's exit status is the
// program's exit code, or -1 when that code does not fit in 8 bits; its
// standard error holds a line "TITLE: TEXT" in UTF-8 for each message box,
// followed by whatever else the programs printed there; when options set
// WINEDEBUG, it holds Wine's output as it is. scratchFolder takes
// the command file for the length of the run. With inputFile, the program's
// standard input is that file, as a shell's redirection makes it.
ProcessResult RunUnderWine(const std::string &program, const std::vector<std::string> &args,
                           const ProcessOptions &options, const std::string &scratchFolder,
                           const std::string &inputFile = "");
