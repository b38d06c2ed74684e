// A full disk under the settings folder or under the work file. Every run
// ends normally with the result that it has on a roomy disk: a settings write
// that does not fit fails silently and leaves the old file whole and nothing
// of its own, and a work file that cannot take its text is still opened, so
// the library's result stands.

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

TEST_F(FullDiskTest, AWorkFileOnAFullDiskIsOpenedAndTheLibrarysResultStands) {
  SmallDisk disk(temp_.Join("full"));
  ASSERT_TRUE(disk.mounted()) << disk.error();
  ASSERT_TRUE(disk.Fill(kFiller)) << disk.error();
  const std::string workFile = temp_.Join("full/work.txt");

  struct FillingCase {
    std::vector<std::string> command;
    int libraryResult;
  };
  const FillingCase cases[] = {
      {{"fDePak", workFile, "l", "backup.zip"}, 3},
      {{"fDePakConfigDialog", workFile, "0"}, 4},
  };
  for (const FillingCase &c : cases) {
    SCOPED_TRACE(c.command[0]);
    std::remove(workFile.c_str());
    ProcessResult run = Run(c.command);
    EXPECT_EQ(run.exitStatus, c.libraryResult);
    // A failed write or close of the work file is not detected.
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(Setting("RetCode"), std::to_string(c.libraryResult));
    std::string written;
    ASSERT_TRUE(ReadFile(workFile, &written)) << "the work file was not made";
    EXPECT_EQ(kLibraryText.compare(0, written.size(), written), 0)
        << "the work file holds more than a part of the library's text: " << written;
  }
}

}  // namespace
