// Runs ovak's archive commands in a test folder, as a caller would: the test
// folder is the current folder, and the report comes back through the work
// file. The Linux ovak runs them, or, in the Wine suites (the environment
// names a Windows build, OVAK_WINDOWS_BUILD_DIR, and its prefix), that
// build's ovak.exe with our DEPAK.DLL and depak-engine.dll beside it.
// Tests speak UTF-8 either way: under Wine the command line goes to ovak.exe
// in the prefix's ANSI code page and the report comes back from it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/depak/archive_fixtures.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

struct DePakResult {
  int exitStatus;      // the low 8 bits of the library's result
  std::string report;  // the work file
  std::string errors;  // ovak's standard error (under Wine: its message boxes)
};

// ovak DePak WORKFILE ARGS... with TZ=UTC, in dir unless options name another
// working folder. The settings are in dir/config on Linux and in the
// prefix's C:\windows\ARCHIVER.INI under Wine.
DePakResult RunDePak(const ScopedTempDir &dir, const std::vector<std::string> &args,
                     ProcessOptions options = {});

// The same through the Linux ovak and our Linux DEPAK.DLL, in every suite:
// the other side of an archive that crosses between the systems.
DePakResult RunLinuxDePak(const ScopedTempDir &dir, const std::vector<std::string> &args,
                          ProcessOptions options = {});

// True when RunDePak runs the Windows build under Wine.
bool DePakUnderWine();

// options for a run on a Japanese system: under Wine, one whose ANSI code
// page is 932 (the locale ja_JP.UTF-8, made from the package locales' sources),
// in which the runner then passes the command line and reads the report; on
// Linux, options as they are.
ProcessOptions OnJapaneseSystem(ProcessOptions options = {});

// The same run of the Linux ovak started, for a test that acts while it
// works; its report goes to workFile. FinishProcess ends it.
StartedProcess StartDePak(const ScopedTempDir &dir, const std::string &workFile,
                          const std::vector<std::string> &args, ProcessOptions options = {});

// Starts args as StartDePak does (the report in dir/work.txt), sends signal
// once underWay(the pid of ovak) holds, asked every millisecond for at most a
// minute, and waits for the end; seen tells whether it held.
DePakResult SignalDePakWhen(const ScopedTempDir &dir, const std::vector<std::string> &args,
                            int signal, const std::function<bool(int pid)> &underWay, bool *seen);

// Another program run in dir, expected to succeed (a test failure names it and its errors).
ProcessResult RunTool(const ScopedTempDir &dir, const std::vector<std::string> &argv);

// What another program (argv, run in dir as RunTool does) extracts into the
// new folder dir/folder: the files and folders it left there.
FileTree ExtractedByTool(const ScopedTempDir &dir, const std::vector<std::string> &argv,
                         const std::string &folder);

// ovak DePakCheckArchive WORKFILE ARCHIVE MODE; the exit status.
int RunCheckArchive(const ScopedTempDir &dir, const std::string &archive, const std::string &mode);

// Writes the library's own settings ([DEPAK] in ARCHIVER.INI) for later runs.
void WriteLibrarySettings(const ScopedTempDir &dir, const std::string &lines);

// True when text has line as one of its lines.
bool HasLine(const std::string &text, const std::string &line);
