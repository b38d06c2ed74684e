// The fixture of the end-to-end tests. Each test gets its own copy of ovak in
// a fresh folder (a copy, since the program looks for DEPAK.DLL beside the
// file that /proc/self/exe names), a fake DEPAK.DLL beside it, an empty
// settings folder, a script for the fake and its call log.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/windows/wine_run.h"

// The libraries built by tests/fake_depak (for Windows, when the tests run under Wine).
extern const std::string kFakeLibrary;
extern const std::string kPartialFakeLibrary;

// The stderr line of each message box, as ovak shows it.
extern const char kLibraryMessage[];
std::string WorkFileMessage(const std::string &path);

class OvakTest : public testing::Test {
 protected:
  void SetUp() override;

  // Puts a copy of library beside ovak as DEPAK.DLL; an empty name removes it.
  void InstallLibrary(const std::string &library);
  // Replaces the fake library's script.
  void Script(const std::string &text);
  // Runs ovak with these arguments after its name, in the work folder unless
  // options say otherwise. Every run must end normally and print nothing on
  // standard output.
  ProcessResult Run(const std::vector<std::string> &args, ProcessOptions options = {}) const;
  // Whether Windows would hand ovak.exe these arguments whole; always so on Linux.
  bool FitsCommandLine(const std::vector<std::string> &args) const;
  // The same with another path to the program.
  ProcessResult RunProgram(const std::string &program, const std::vector<std::string> &args,
                           ProcessOptions options = {}) const;

  // The calls that the fake library logged, one line each.
  std::vector<std::string> Calls() const;
  void ClearCalls();
  // Forgets the logged calls and removes the settings file.
  void ClearRecords();

  // Under Wine the file that the system's profile functions use, in C:\windows.
  std::string SettingsPath() const;
  // The settings file's bytes, or "" when it is absent.
  std::string SettingsText() const;
  // A value of the program's section, or nullopt when absent.
  std::optional<std::string> Setting(const std::string &key) const;

  // Lets the unprivileged user nobody run ovak, read the script and write the
  // log, the settings and the work folder.
  void OpenToEveryone();

  ScopedTempDir temp_;
  std::string programFolder_;
  std::string workFolder_;
  std::string configFolder_;
  std::string scriptPath_;
  std::string logPath_;
};
