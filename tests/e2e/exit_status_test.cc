// The 16-bit result reaches the caller as the low byte of the exit status,
// and whole as RetCode when the command word carries the prefix.

#include <string>

#include "tests/e2e/ovak_test.h"

namespace {

struct ResultCase {
  int result;
  int exitStatus;
};

TEST_F(OvakTest, TheExitStatusIsTheLowByteAndRetCodeTheWholeResult) {
  // -32731 is 0x8025 in 16 bits, so its low byte is 0x25, or 37. In the same way 256 gives 0, and
  // 32767, which is 0x7fff, gives 255.
  const ResultCase cases[] = {{1, 1},    {0, 0},   {-32768, 0}, {-32731, 37},
                              {-1, 255}, {256, 0}, {7, 7},      {32767, 255}};
  for (const ResultCase &c : cases) {
    SCOPED_TRACE(c.result);
    ClearRecords();
    Script("DePakGetRunning result " + std::to_string(c.result) + "\n");

    EXPECT_EQ(Run({"DePakGetRunning"}).exitStatus, c.exitStatus);
    // The plain word has to run first, while the records are still clear; after the prefixed run a
    // RetCode would be there in any case.
    EXPECT_EQ(Setting("RetCode"), std::nullopt);
    EXPECT_EQ(Run({"fDePakGetRunning"}).exitStatus, c.exitStatus);
    EXPECT_EQ(Setting("RetCode"), std::to_string(c.result));
    EXPECT_EQ(Calls(), std::vector<std::string>({"DePakGetRunning", "DePakGetRunning"}));
  }
}

TEST_F(OvakTest, WithoutThePrefixRetCodeIsLeftAsItWas) {
  const std::string settings = "[HESTRAL]\r\nRetCode=42\r\n";
  WriteFile(SettingsPath(), settings);
  Script("DePakGetRunning result 7\nDePak result 3\n");
  const std::vector<std::string> commands[] = {
      {"DePakGetRunning"}, {"DePakGetVersion"}, {"DePak", "out.txt", "x"}, {"NoSuchCommand"}};
  for (const std::vector<std::string> &command : commands) {
    SCOPED_TRACE(command[0]);
    Run(command);
    // Comparing the whole text also catches a rewrite that keeps the value but changes line ends
    // or layout.
    EXPECT_EQ(SettingsText(), settings);
  }
}

TEST_F(OvakTest, APrefixedUnknownWordRecordsTheFailure) {
  // The old value of 42 shows that the failure replaces an earlier result instead of leaving it to
  // be mistaken for the new one.
  WriteFile(SettingsPath(), "[HESTRAL]\nRetCode=42\n");
  ProcessResult run = Run({"fNoSuchCommand", "out.txt"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(Setting("RetCode"), "-32768");
  EXPECT_TRUE(Calls().empty());
}

}  // namespace
