// A settings write of ovak killed at each of its steps, as a crash or a power
// cut would stop it: the settings file is the old one up to the rename and the
// new one from then on, whole, with every other byte kept; no lock stays held;
// and the next run's write and read are not misled by what the killed one
// left behind.

#include <signal.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "profile/profile_write_step.h"
#include "tests/e2e/ovak_test.h"
#include "tests/support/folder_entries.h"
#include "tests/faults/lock_probe.h"

namespace fs = std::filesystem;

namespace {

const char kName[] = "ARCHIVER.INI";
const char kLockName[] = "ARCHIVER.INI.lock";

const std::string kBefore = "; shared with other programs\r\n[Before]\r\nalpha = 1\r\n\r\n";
const std::string kAfter = "[After]\r\nomega=2\r\n";

std::string Settings(const std::string &cursorMode, const std::string &retCode) {
  return kBefore + "[HESTRAL]\r\nCursorMode=" + cursorMode + "\r\nRetCode=" + retCode + "\r\n" +
         kAfter;
}

struct StepCase {
  ProfileWriteStep step;
  const char *name;
  bool renamed;  // the new file has taken the old one's place
};

const StepCase kSteps[] = {
    {kProfileNewFileCreated, "new file created", false},
    {kProfileNewFileWritten, "new file written, before its flush", false},
    {kProfileNewFileFlushed, "new file flushed", false},
    {kProfileNewFileClosed, "before the rename", false},
    {kProfileNewFileRenamed, "after the rename", true},
    {kProfileFolderFlushed, "after the folder flush", true},
};

// One write of a run, and the settings file on either side of it. The file
// is absent where a text is nullopt.
struct WriteCase {
  std::string name;
  std::vector<std::string> command;
  int killedWrite;  // 1: the run's first write
  std::optional<std::string> atStart;
  std::optional<std::string> beforeTheWrite;
  std::string afterTheWrite;
};

const WriteCase kWrites[] = {
    {"a set row over an existing file",
     {"DePakSetCursorMode", "work.txt", "22"},
     1,
     Settings("1", "7"),
     Settings("1", "7"),
     Settings("22", "7")},
    {"the record after a set row's own write",
     {"fDePakSetCursorMode", "work.txt", "22"},
     2,
     Settings("1", "7"),
     Settings("22", "7"),
     Settings("22", "1")},
    {"the write that makes the file",
     {"DePakSetCursorMode", "work.txt", "22"},
     1,
     std::nullopt,
     std::nullopt,
     "[HESTRAL]\nCursorMode=22\n"},
};

// The text after a later write of CursorMode=33 over text (absent when nullopt).
std::string WithCursorMode33(const std::optional<std::string> &text) {
  if (!text) return "[HESTRAL]\nCursorMode=33\n";
  std::string result = *text;
  size_t value = result.find("CursorMode=") + 11;
  result.replace(value, result.find_first_not_of("0123456789", value) - value, "33");
  return result;
}

// The files beside the settings file and its lock, with their bytes.
std::map<std::string, std::string> LeftBehind(const std::string &folder) {
  std::map<std::string, std::string> files = FolderContents(folder);
  files.erase(kName);
  files.erase(kLockName);
  return files;
}

class InterruptedWriteTest : public OvakTest {
 protected:
  void SetUp() override {
    OvakTest::SetUp();
    fs::copy_file(KILLED_AT_STEP_OVAK_PATH, programFolder_ + "/ovak",
                  fs::copy_options::overwrite_existing);
  }

  // Runs command, to be killed at step of the write numbered write; Run()
  // would count the kill as a failure. Set rows need no script or log.
  ProcessResult RunKilled(const std::vector<std::string> &command, ProfileWriteStep step,
                          int write) const {
    ProcessOptions options;
    options.workingDirectory = workFolder_;
    options.environment = {"XDG_CONFIG_HOME=" + configFolder_,
                           "OVAK_TEST_KILL_AT_STEP=" + std::to_string(step),
                           "OVAK_TEST_KILL_IN_WRITE=" + std::to_string(write)};
    std::vector<std::string> argv = {programFolder_ + "/ovak"};
    argv.insert(argv.end(), command.begin(), command.end());
    return RunProcess(argv, options);
  }

  std::optional<std::string> SettingsIfPresent() const {
    std::string text;
    if (!ReadFile(SettingsPath(), &text)) return std::nullopt;
    return text;
  }
};

TEST_F(InterruptedWriteTest, AKilledWriteLeavesTheOldFileOrTheNewOneWhole) {
  for (const WriteCase &c : kWrites) {
    for (const StepCase &s : kSteps) {
      SCOPED_TRACE(c.name + ", killed at: " + s.name);
      fs::remove_all(configFolder_);
      fs::create_directory(configFolder_);
      if (c.atStart) WriteFile(SettingsPath(), *c.atStart);

      ProcessResult killed = RunKilled(c.command, s.step, c.killedWrite);
      ASSERT_EQ(killed.signal, SIGKILL) << "the write never reached the step; exit status "
                                        << killed.exitStatus << ", " << killed.standardError;
      std::optional<std::string> left = SettingsIfPresent();
      EXPECT_EQ(left, s.renamed ? std::optional<std::string>(c.afterTheWrite) : c.beforeTheWrite);
      ASSERT_TRUE(LockIsFree(configFolder_ + "/" + kLockName)) << "the lock outlived its writer";
      std::map<std::string, std::string> strays = LeftBehind(configFolder_);
      EXPECT_LE(strays.size(), s.renamed ? 0u : 1u);

      // The next run writes over whatever the killed one left, and reads what it wrote.
      EXPECT_EQ(Run({"DePakSetCursorMode", "work.txt", "33"}).exitStatus, 1);
      EXPECT_EQ(SettingsIfPresent(), WithCursorMode33(left));
      EXPECT_EQ(LeftBehind(configFolder_), strays);
      EXPECT_EQ(Run({"DePakGetCursorMode"}).exitStatus, 33);
    }
  }
}

}  // namespace
