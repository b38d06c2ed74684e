// A full disk under the settings folder or under the work file. A settings
// write that does not fit fails silently and leaves the old file whole and
// nothing of its own, so every run ends with the result that it has on a
// roomy disk; a work file that cannot take the library's whole text is a
// work-file error, as one that cannot be opened.

#include <stdio.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/ovak_test.h"
#include "tests/support/folder_entries.h"
#include "tests/support/small_disk.h"

namespace {

const std::string kSettings =
    "[Other]\nkeep=1\n[HESTRAL]\nGroundMode=4\nCursorMode=5\nInterval=6\nRetCode=7\n";
const std::string kLibraryText = "listing line 1\r\nlisting line 2\r\n";
const char kFiller[] = "filler";

class FullDiskTest : public OvakTest {
 protected:
  void SetUp() override {
    OvakTest::SetUp();
    std::string libraryText = temp_.Join("library-text.txt");
    WriteFile(libraryText, kLibraryText);
    Script("DePak result 3\nDePak output-file " + libraryText +
           "\nDePakConfigDialog result 4\nDePakConfigDialog output-file " + libraryText + "\n");
  }
};

struct RunCase {
  std::vector<std::string> command;
  int exitStatus;
  std::vector<std::string> calls;
  std::optional<std::string> workFile;  // nullopt: none is made
};

TEST_F(FullDiskTest, SettingsOnAFullDiskStayWholeAndEveryRunEndsWithItsResult) {
  SmallDisk disk(configFolder_);
  ASSERT_TRUE(disk.mounted()) << disk.error();
  WriteFile(SettingsPath(), kSettings);
  ASSERT_TRUE(disk.Fill(kFiller)) << disk.error();

  const RunCase cases[] = {
      {{"DePakSetBackGroundMode", "work.txt", "9"}, 1, {}, std::nullopt},
      {{"fDePakSetCursorMode", "work.txt", "9"}, 1, {}, std::nullopt},
      {{"DePakSetCursorInterval", "work.txt", "9"}, 1, {}, std::nullopt},
      {{"fDePakGetBackGroundMode"}, 4, {}, std::nullopt},
      {{"DePakGetCursorInterval"}, 6, {}, std::nullopt},
      {{"fDePakGetVersion"}, 1, {}, std::nullopt},
      {{"fNoSuchCommand"}, 0, {}, std::nullopt},
      {{"fDePak", "work.txt", "l", "backup.zip"},
       3,
       {"DePakSetBackGroundMode 4", "DePakSetCursorMode 5", "DePak [l backup.zip] 65529"},
       kLibraryText},
  };
  const std::vector<std::string> allowed = {"ARCHIVER.INI", "ARCHIVER.INI.lock", kFiller};
  for (const RunCase &c : cases) {
    SCOPED_TRACE(c.command[0]);
    ClearCalls();
    std::string workFile = workFolder_ + "/work.txt";
    std::remove(workFile.c_str());

    ProcessResult run = Run(c.command);
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(Calls(), c.calls);
    std::string written;
    EXPECT_EQ(ReadFile(workFile, &written) ? std::optional<std::string>(written) : std::nullopt,
              c.workFile);
    EXPECT_EQ(SettingsText(), kSettings);
    for (const std::string &entry : FolderEntries(configFolder_))
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), entry), allowed.end())
          << "a failed write left " << entry;
  }
}

TEST_F(FullDiskTest, AWorkFileThatCannotTakeTheWholeTextIsAWorkFileError) {
  SmallDisk disk(temp_.Join("full"));
  ASSERT_TRUE(disk.mounted()) << disk.error();
  ASSERT_TRUE(disk.Fill(kFiller)) << disk.error();

  struct FillingCase {
    std::vector<std::string> command;
    std::string workFile;
  };
  const std::string onFullDisk = temp_.Join("full/work.txt");
  const FillingCase cases[] = {
      {{"fDePak", onFullDisk, "l", "backup.zip"}, onFullDisk},
      {{"fDePakConfigDialog", onFullDisk, "0"}, onFullDisk},
      // Opens fine, refuses every byte.
      {{"fDePak", "/dev/full", "l", "backup.zip"}, "/dev/full"},
  };
  for (const FillingCase &c : cases) {
    SCOPED_TRACE(c.command[0] + " " + c.workFile);
    std::remove(onFullDisk.c_str());
    ProcessResult run = Run(c.command);
    EXPECT_EQ(run.exitStatus, 37);
    EXPECT_EQ(run.standardError, WorkFileMessage(c.workFile));
    EXPECT_EQ(Setting("RetCode"), "-32731");
    if (c.workFile != onFullDisk) continue;
    std::string written;
    ASSERT_TRUE(ReadFile(onFullDisk, &written)) << "the work file was not made";
    EXPECT_EQ(kLibraryText.compare(0, written.size(), written), 0)
        << "the work file holds more than a part of the library's text: " << written;
  }
}

}  // namespace
