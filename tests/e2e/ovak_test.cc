/*
 * Builds a private folder tree for a test, runs ovak in it under a controlled environment, and
 * reads back what the run left behind. SetUp must come first, as it names the paths that the other
 * methods use. Run goes through RunProgram, which passes the script and log paths to the fake
 * library in environment variables; a script written before a run therefore steers it, and the log
 * can be read after it. The stored settings are read with the INI reader of the tests, not through
 * ovak.
 */
#include "tests/e2e/ovak_test.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/e2e/ini_text.h"
#include "tests/windows/wine_run.h"

namespace fs = std::filesystem;

// Set during start-up, and the order of such initialisation between source files is not fixed. Use
// these names inside test bodies, not in another file's globals.
const std::string kFakeLibrary = UnderWine() ? WindowsFakeLibrary(false) : FAKE_DEPAK_PATH;
const std::string kPartialFakeLibrary =
    UnderWine() ? WindowsFakeLibrary(true) : FAKE_DEPAK_PARTIAL_PATH;

const char kLibraryMessage[] = "OVAK.EXE Error Report: ライブラリのロードができません\n";

std::string WorkFileMessage(const std::string &path) {
  return "OVAK.EXE エラー報告: ワークファイルが開けません : " + path + "\n";
}

namespace {

bool Names(const std::string &entry, const std::string &name) {
  // The '=' is part of the comparison, so the name HOME does not match an entry such as
  // "HOMEDIR=x".
  return entry.compare(0, name.size() + 1, name + "=") == 0;
}

// The fixture's variables go to every run unless the test gives or removes them.
void AddFixtureEnvironment(const std::vector<std::string> &fixture, ProcessOptions *options) {
  for (const std::string &entry : fixture) {
    std::string name = entry.substr(0, entry.find('='));
    bool overridden = false;
    for (const std::string &given : options->environment) overridden |= Names(given, name);
    // A variable that the test wants removed counts as overridden, so that the fixture does not
    // give it again.
    for (const std::string &removed : options->unsetVariables) overridden |= removed == name;
    if (!overridden) options->environment.push_back(entry);
  }
}

}  // namespace

void OvakTest::SetUp() {
  // A fatal failure here keeps the test body from running, and stops before any path is built on
  // an empty folder name.
  ASSERT_FALSE(temp_.path().empty());
  programFolder_ = temp_.Join("program");
  workFolder_ = temp_.Join("work");
  configFolder_ = temp_.Join("config");
  scriptPath_ = temp_.Join("script.txt");
  logPath_ = temp_.Join("calls.log");
  for (const std::string &folder : {programFolder_, workFolder_, configFolder_})
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder;
  if (UnderWine()) {
    ASSERT_TRUE(WinePrefixGiven())
        << "WINEPREFIX must name the prefix that the Windows suite set up";
    // The prefix outlives the test: nothing of an earlier test may stay in it.
    fs::remove(SettingsPath());
    fs::remove(WineSystemFolder() + "/DEPAK.DLL");
    fs::copy_file(WindowsBuildPath("ovak.exe"), programFolder_ + "/ovak.exe");
  } else {
    fs::copy_file(BuildPath("ovak"), programFolder_ + "/ovak");
    fs::permissions(programFolder_ + "/ovak", fs::perms(0755));
  }
  InstallLibrary(kFakeLibrary);
  Script("");
}

void OvakTest::InstallLibrary(const std::string &library) {
  std::string installed = programFolder_ + "/DEPAK.DLL";
  // copy_file throws when its target exists, so the old library is removed first, also when a new
  // one follows.
  fs::remove(installed);
  if (!library.empty()) fs::copy_file(library, installed);
}

void OvakTest::Script(const std::string &text) { WriteFile(scriptPath_, text); }

ProcessResult OvakTest::Run(const std::vector<std::string> &args, ProcessOptions options) const {
  return RunProgram(programFolder_ + (UnderWine() ? "/ovak.exe" : "/ovak"), args, options);
}

ProcessResult OvakTest::RunProgram(const std::string &program, const std::vector<std::string> &args,
                                   ProcessOptions options) const {
  std::vector<std::string> argv = {program};
  // The program's own path is the first entry of argv, as the system expects; the Wine branch
  // below takes program and arguments apart instead.
  argv.insert(argv.end(), args.begin(), args.end());
  // A library path of the test's own environment must not decide which DEPAK.DLL loads.
  bool libraryPathGiven = false;
  for (const std::string &entry : options.environment)
    libraryPathGiven |= Names(entry, "LD_LIBRARY_PATH");
  if (!libraryPathGiven) options.unsetVariables.push_back("LD_LIBRARY_PATH");
  // The fake library, a Windows program under Wine, takes its files by their Windows names.
  auto fakeFile = [](const std::string &path) { return UnderWine() ? WindowsPath(path) : path; };
  AddFixtureEnvironment(
      {"XDG_CONFIG_HOME=" + configFolder_, "FAKE_DEPAK_SCRIPT=" + fakeFile(scriptPath_),
       "FAKE_DEPAK_LOG=" + fakeFile(logPath_)},
      &options);
  if (options.workingDirectory.empty()) options.workingDirectory = workFolder_;

  ProcessResult result =
      UnderWine() ? RunUnderWine(program, args, options, temp_.path()) : RunProcess(argv, options);
  // These are EXPECT checks because ASSERT cannot be used in a function that returns a value;
  // after a failure the caller still gets the result.
  EXPECT_EQ(result.signal, 0) << result.standardError;
  EXPECT_NE(result.exitStatus, -1) << result.standardError;
  EXPECT_EQ(result.standardOutput, "");
  return result;
}

bool OvakTest::FitsCommandLine(const std::vector<std::string> &args) const {
  return !UnderWine() || FitsWindowsCommandLine(programFolder_ + "/ovak.exe", args);
}

std::vector<std::string> OvakTest::Calls() const {
  std::string log;
  // No log file means that nothing was logged, which is an empty list and not an error.
  if (!ReadFile(logPath_, &log)) return {};
  std::vector<std::string> lines;
  for (size_t start = 0; start < log.size();) {
    size_t end = log.find('\n', start);
    lines.push_back(log.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

void OvakTest::ClearCalls() { fs::remove(logPath_); }

// The script stays as it is, so a test that loops over cases keeps its fake results after this
// call.
void OvakTest::ClearRecords() {
  ClearCalls();
  fs::remove(SettingsPath());
}

std::string OvakTest::SettingsPath() const {
  return UnderWine() ? WineSettingsPath() : configFolder_ + "/ARCHIVER.INI";
}

std::string OvakTest::SettingsText() const {
  std::string text;
  ReadFile(SettingsPath(), &text);
  return text;
}

std::optional<std::string> OvakTest::Setting(const std::string &key) const {
  return IniValue(SettingsText(), "HESTRAL", key);
}

void OvakTest::OpenToEveryone() {
  // The user nobody may enter these two folders but not create files in them.
  for (const std::string &folder : {temp_.path(), programFolder_})
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0) << folder;
  for (const std::string &folder : {workFolder_, configFolder_})
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0) << folder;
  // The log lies in a folder where nobody cannot create files, so it has to exist, with write
  // permission, before the run. This also empties it: calls logged earlier are gone.
  WriteFile(logPath_, "");
  ASSERT_EQ(chmod(logPath_.c_str(), 0666), 0);
  ASSERT_EQ(chmod(scriptPath_.c_str(), 0644), 0);
  // A trial run shows at once that switching users works; otherwise a later failure could be taken
  // for a fault of ovak.
  ProcessOptions asNobody;
  asNobody.runAsUser = "nobody";
  ASSERT_EQ(RunProcess({"/bin/true"}, asNobody).exitStatus, 0)
      << "cannot run a program as the user nobody";
}
