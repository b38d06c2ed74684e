// Command words match whole and without regard to ASCII case; one leading
// f or F asks for RetCode; DePakGetVersion answers without the library.

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/ovak_test.h"

namespace {

// An empty retCode means that the key must be absent after the run, which is different from a
// recorded 0.
struct WordCase {
  std::vector<std::string> args;
  int exitStatus;
  std::optional<std::string> retCode;
};

// Just one f is taken off before the match. "ffDePak" leaves "fDePak", which is no command, and a
// lone "f" leaves an empty word; both record -32768. The same failure without the prefix records
// nothing.
TEST_F(OvakTest, CommandWordsMatchWholeWithoutCaseAfterOnePrefix) {
  const WordCase cases[] = {
      {{"DePakGetVersion"}, 1, std::nullopt},
      {{"depakgetversion"}, 1, std::nullopt},
      {{"DEPAKGETVERSION"}, 1, std::nullopt},
      {{"DePakGetVersion", "work.txt", "x"}, 1, std::nullopt},
      {{"fDePakGetVersion"}, 1, "1"},
      {{"FdepakGETversion", "work.txt"}, 1, "1"},
      {{"f"}, 0, "-32768"},
      {{"F", "work.txt"}, 0, "-32768"},
      {{"ffDePakGetVersion"}, 0, "-32768"},
      {{"ffDePak", "work.txt", "x"}, 0, "-32768"},
      {{}, 0, std::nullopt},
      {{""}, 0, std::nullopt},
      {{"", "work.txt"}, 0, std::nullopt},
      {{"DePa", "work.txt"}, 0, std::nullopt},
      {{"fDePa"}, 0, "-32768"},
      {{"DePakGetVersionX"}, 0, std::nullopt},
      {{"DePak ", "work.txt"}, 0, std::nullopt},
      {{"fDePakGetVersion "}, 0, "-32768"},
      // A full-width f of code page 932 is no prefix, and bytes from 0x80 never match.
      {{"\x82\x86"
        "DePakGetVersion"},
       0,
       std::nullopt},
      {{"DePakGetVersion\xff"}, 0, std::nullopt},
      {{"fDePakGetVers\xc9on"}, 0, "-32768"},
  };
  for (const WordCase &c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(no arguments)" : "[" + c.args[0] + "]");
    // A RetCode left by the row before would otherwise break the rows that expect none.
    ClearRecords();
    ProcessResult run = Run(c.args);
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(Setting("RetCode"), c.retCode);
    // This holds for the rows that succeed as well, since the version is answered without a
    // library call.
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(FileExists(workFolder_ + "/work.txt"));
  }
}

TEST_F(OvakTest, APrefixedLowerCaseDePakRunsTheArchiveCommand) {
  // The scripted output is given in hexadecimal: 6f 6b are the bytes of "ok", which the work file
  // must hold afterwards.
  Script("DePak result 5\nDePak output 6f6b\n");
  EXPECT_EQ(Run({"fdepak", "work.txt", "x"}).exitStatus, 5);
  EXPECT_EQ(Setting("RetCode"), "5");
  std::string work;
  ASSERT_TRUE(ReadFile(workFolder_ + "/work.txt", &work));
  EXPECT_EQ(work, "ok");
  ASSERT_FALSE(Calls().empty());
  // Only the last call is compared, because the calls that set the modes are logged before it.
  EXPECT_EQ(Calls().back(), "DePak [x] 65529");
}

TEST_F(OvakTest, GetRunningPassesTheLibrarysResultOn) {
  const int results[] = {7, -1, 0, -32768, 12345};
  for (int result : results) {
    SCOPED_TRACE(result);
    ClearRecords();
    Script("DePakGetRunning result " + std::to_string(result) + "\n");
    Run({"FDEPAKGETRUNNING", "work.txt"});
    // RetCode is compared rather than the exit status, which keeps only 8 bits: 12345 would come
    // back as 57.
    EXPECT_EQ(Setting("RetCode"), std::to_string(result));
    EXPECT_EQ(Calls(), std::vector<std::string>({"DePakGetRunning"}));
    EXPECT_FALSE(FileExists(workFolder_ + "/work.txt"));
  }
}

}  // namespace
