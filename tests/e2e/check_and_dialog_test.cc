// DePakCheckArchive hands the archive name and a number to the library and
// never touches the work file; DePakConfigDialog has no owner and no modes.

#include <string>
#include <vector>

#include "tests/e2e/ovak_test.h"

namespace {

typedef std::vector<std::string> Lines;

struct ModeCase {
  std::string text;
  std::string handed;
};

// The text is read up to the first character that is not part of a number, and the value is then
// cut to a signed 16 bits. So "7z" gives 7, "abc" and the empty text give 0, 65537 - 65536 gives
// 1, and 32768 wraps to -32768.
const ModeCase kModeCases[] = {
    {"0", "0"},   {"1", "1"},          {"65537", "1"}, {"-1", "-1"},
    {"abc", "0"}, {"32768", "-32768"}, {"7z", "7"},    {"", "0"},
};

TEST_F(OvakTest, CheckArchiveHandsTheNameAndTheNumber) {
  for (const ModeCase &c : kModeCases) {
    SCOPED_TRACE("[" + c.text + "]");
    ClearCalls();
    EXPECT_EQ(Run({"DePakCheckArchive", "work.txt", "my arc.zip", c.text}).exitStatus, 0);
    EXPECT_EQ(Calls(), Lines({"DePakSetBackGroundMode 0", "DePakSetCursorMode 0",
                              "DePakCheckArchive [my arc.zip] " + c.handed}));
  }
}

TEST_F(OvakTest, CheckArchiveNeverTouchesTheWorkFile) {
  Script("DePakCheckArchive result 2\n");
  // The second path lies in a folder that does not exist, so the check has to succeed without
  // opening its work file, and must not make the folder either.
  const std::string workFiles[] = {"work.txt", temp_.Join("missing/work.txt")};
  for (const std::string &workFile : workFiles) {
    SCOPED_TRACE(workFile);
    ProcessResult run = Run({"fDePakCheckArchive", workFile, "arc.zip", "1"});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(Setting("RetCode"), "2");
    EXPECT_FALSE(FileExists(workFolder_ + "/work.txt"));
    EXPECT_FALSE(FileExists(temp_.Join("missing")));
  }
  // The runs above show that no file is created; this one shows that an existing file is not
  // emptied or rewritten.
  WriteFile(workFolder_ + "/work.txt", "left alone");
  Run({"DePakCheckArchive", "work.txt", "arc.zip", "1"});
  std::string content;
  ASSERT_TRUE(ReadFile(workFolder_ + "/work.txt", &content));
  EXPECT_EQ(content, "left alone");
}

// The 0 logged before the number is the owner. No mode calls come first, and unlike the archive
// check, this command leaves a work file behind.
TEST_F(OvakTest, TheConfigDialogHasNoOwnerAndTheNumberOfElementTwo) {
  for (const ModeCase &c : kModeCases) {
    SCOPED_TRACE("[" + c.text + "]");
    ClearCalls();
    EXPECT_EQ(Run({"DePakConfigDialog", "work.txt", c.text}).exitStatus, 0);
    EXPECT_EQ(Calls(), Lines({"DePakConfigDialog 0 " + c.handed}));
    EXPECT_TRUE(FileExists(workFolder_ + "/work.txt"));
  }
}

TEST_F(OvakTest, ARowWithoutTheElementsItReadsDoesNothing) {
  const std::vector<std::string> commands[] = {
      {"DePakCheckArchive", "work.txt", "arc.zip"},
      {"DePakCheckArchive", "work.txt"},
      {"DePakCheckArchive"},
      {"DePakConfigDialog", "work.txt"},
      {"DePakConfigDialog"},
  };
  // Modes are stored here, yet the empty call log below shows that a refused row does not even
  // hand these to the library.
  WriteFile(SettingsPath(), "[HESTRAL]\nGroundMode=2\nCursorMode=3\n");
  for (const std::vector<std::string> &command : commands) {
    SCOPED_TRACE(std::to_string(command.size()) + " elements of " + command[0]);
    ProcessResult run = Run(command);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.standardError, "");
    // Exit status 0 alone cannot tell a refusal from a result of 0, so the prefixed form is run
    // too: its RetCode of -32768 can, although the low byte of that value is also 0.
    std::vector<std::string> prefixed = command;
    prefixed[0] = "f" + command[0];
    EXPECT_EQ(Run(prefixed).exitStatus, 0);
    EXPECT_EQ(Setting("RetCode"), "-32768");
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(FileExists(workFolder_ + "/work.txt"));
  }
}

}  // namespace
