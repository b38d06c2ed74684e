// Runs ovak's archive commands in a test folder, as a caller would: the test
// folder is the current folder and holds the settings file, and the report
// comes back through the work file.
#pragma once

#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

struct DePakResult {
  int exitStatus;      // the low 8 bits of the library's result
  std::string report;  // the work file
  std::string errors;  // ovak's standard error
};

// ovak DePak WORKFILE ARGS... with the settings folder dir/config and TZ=UTC,
// in dir unless options name another working folder.
DePakResult RunDePak(const ScopedTempDir &dir, const std::vector<std::string> &args,
                     ProcessOptions options = {});

// The same run started, for a test that acts while it works; its report goes
// to workFile. FinishProcess ends it.
StartedProcess StartDePak(const ScopedTempDir &dir, const std::string &workFile,
                          const std::vector<std::string> &args, ProcessOptions options = {});

// Another program run in dir, expected to succeed (a test failure names it and its errors).
ProcessResult RunTool(const ScopedTempDir &dir, const std::vector<std::string> &argv);

// ovak DePakCheckArchive WORKFILE ARCHIVE MODE; the exit status.
int RunCheckArchive(const ScopedTempDir &dir, const std::string &archive, const std::string &mode);

// Writes the library's own settings ([DEPAK] in ARCHIVER.INI) for later runs.
void WriteLibrarySettings(const ScopedTempDir &dir, const std::string &lines);

// True when text has line as one of its lines.
bool HasLine(const std::string &text, const std::string &line);
