// A settings folder or a work-file folder that the user may not write. Root
// writes anywhere, so the runs are the user nobody's, in folders of root's
// with mode 0555; a test that cannot set that up fails.

#include <stdio.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "tests/e2e/ovak_test.h"
#include "tests/support/folder_entries.h"

namespace {

const std::string kSettings =
    "[Other]\nkeep=1\n[HESTRAL]\nGroundMode=4\nCursorMode=5\nInterval=6\nRetCode=7\n";

class ReadOnlyFolderTest : public OvakTest {
 protected:
  void SetUp() override {
    OvakTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenToEveryone());
    Script("DePak result 3\nDePak output 6f6b\nDePakConfigDialog result 4\n");
  }

  // Runs command as nobody, with the settings in settingsFolder when one is given.
  ProcessResult RunAsNobody(const std::vector<std::string> &command,
                            const std::string &settingsFolder = "") const {
    ProcessOptions options;
    options.runAsUser = "nobody";
    if (!settingsFolder.empty()) options.environment = {"XDG_CONFIG_HOME=" + settingsFolder};
    return Run(command, options);
  }

  // Makes folder read-only for nobody, and fails the test when it is not.
  static void MakeReadOnly(const std::string &folder) {
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0) << folder;
    ASSERT_FALSE(NobodyMayWrite(folder)) << "the user nobody can write " << folder;
  }

  // Empties the call log, which must stay for nobody's runs to write to.
  void ForgetCalls() { WriteFile(logPath_, ""); }

  static bool NobodyMayWrite(const std::string &path) {
    ProcessOptions asNobody;
    asNobody.runAsUser = "nobody";
    return RunProcess({"/usr/bin/test", "-w", path}, asNobody).exitStatus == 0;
  }
};

struct SettingsFolderCase {
  std::string name;
  bool settingsFile;  // false: the settings folder itself is missing
  bool lockFile;
};

TEST_F(ReadOnlyFolderTest, SettingsInAFolderThatCannotBeWrittenStayAsTheyWere) {
  const SettingsFolderCase cases[] = {
      {"the settings file and its lock", true, true},
      {"the settings file without a lock", true, false},
      {"no settings folder, to be made in it", false, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const SettingsFolderCase &c = cases[i];
    SCOPED_TRACE(c.name);
    std::string folder = temp_.Join("settings-" + std::to_string(i));
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::string settingsFolder = c.settingsFile ? folder : folder + "/config";
    if (c.settingsFile) {
      // The file itself may be written: only the folder refuses the new file.
      WriteFile(folder + "/ARCHIVER.INI", kSettings);
      ASSERT_EQ(chmod((folder + "/ARCHIVER.INI").c_str(), 0666), 0);
    }
    if (c.lockFile) WriteFile(folder + "/ARCHIVER.INI.lock", "");
    ASSERT_NO_FATAL_FAILURE(MakeReadOnly(folder));
    if (c.settingsFile) {
      ASSERT_TRUE(NobodyMayWrite(folder + "/ARCHIVER.INI"));
    }
    const std::map<std::string, std::string> before = FolderContents(folder);

    for (const std::vector<std::string> &command : std::vector<std::vector<std::string>>{
             {"DePakSetBackGroundMode", "work.txt", "9"},
             {"fDePakSetCursorMode", "work.txt", "9"},
             {"fDePakSetCursorInterval", "work.txt", "9"},
         }) {
      SCOPED_TRACE(command[0]);
      ProcessResult run = RunAsNobody(command, settingsFolder);
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.standardError, "");
      EXPECT_EQ(FolderContents(folder), before) << "a failed write changed the folder";
    }
    EXPECT_EQ(RunAsNobody({"DePakGetCursorMode"}, settingsFolder).exitStatus,
              c.settingsFile ? 5 : 0);

    // The archive road reads the stored modes as before, and its record fails silently.
    ForgetCalls();
    ProcessResult run = RunAsNobody({"fDePak", "work.txt", "l", "x"}, settingsFolder);
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_EQ(run.standardError, "");
    const std::vector<std::string> calls = {
        std::string("DePakSetBackGroundMode ") + (c.settingsFile ? "4" : "0"),
        std::string("DePakSetCursorMode ") + (c.settingsFile ? "5" : "0"), "DePak [l x] 65529"};
    EXPECT_EQ(Calls(), calls);
    EXPECT_EQ(FolderContents(folder), before);
  }
}

TEST_F(ReadOnlyFolderTest, AWorkFileInAFolderThatCannotBeWrittenIsReportedWithItsPath) {
  const std::string folder = temp_.Join("read-only");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_NO_FATAL_FAILURE(MakeReadOnly(folder));
  const std::string workFile = folder + "/work.txt";

  struct FillingCase {
    std::vector<std::string> command;
    std::string call;
  };
  const FillingCase cases[] = {
      {{"fDePak", workFile, "l", "x"}, "DePak [l x] 65529"},
      {{"fDePakConfigDialog", workFile, "0"}, "DePakConfigDialog 0 0"},
  };
  for (const FillingCase &c : cases) {
    SCOPED_TRACE(c.command[0]);
    ForgetCalls();
    std::remove(SettingsPath().c_str());
    ProcessResult run = RunAsNobody(c.command);
    EXPECT_EQ(run.exitStatus, 37);
    EXPECT_EQ(run.standardError, WorkFileMessage(workFile));
    EXPECT_EQ(Setting("RetCode"), "-32731");
    ASSERT_FALSE(Calls().empty());
    EXPECT_EQ(Calls().back(), c.call);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{});
  }
}

}  // namespace
