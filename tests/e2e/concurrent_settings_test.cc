// Runs of ovak started at the same time share ARCHIVER.INI: none of them
// may lose another's update, tear the file, or disturb the other sections.

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/ini_text.h"
#include "tests/e2e/ovak_test.h"

namespace {

const int kRunsPerProcess = 50;

const char kUnlockedProfile[] =
    "the system's profile functions rewrite the file in place, without a lock between processes";

typedef std::vector<std::string> Command;
typedef std::vector<Command> Sequence;  // the commands of one process, in order

const std::string kBefore = "; shared with other programs\r\n[Before]\r\nalpha = 1\r\n\r\n";
const std::string kAfter = "[After]\r\nomega=2\r\n";

class ConcurrentSettingsTest : public OvakTest {
 protected:
  void SetUp() override {
    OvakTest::SetUp();
    WriteFile(
        SettingsPath(),
        kBefore + "[HESTRAL]\r\nGroundMode=100\r\nCursorMode=100\r\nInterval=100\r\n" + kAfter);
  }

  // Starts one thread per sequence; each runs its commands one after another
  // and keeps their exit statuses.
  std::vector<std::vector<int>> RunAtOnce(const std::vector<Sequence> &sequences) {
    std::vector<std::vector<int>> statuses(sequences.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < sequences.size(); ++i) {
      threads.emplace_back([&, i] {
        for (const Command &command : sequences[i]) statuses[i].push_back(Run(command).exitStatus);
      });
    }
    for (std::thread &thread : threads) thread.join();
    return statuses;
  }

  void ExpectFileIntact() {
    std::string text = SettingsText();
    EXPECT_TRUE(IniIsWellFormed(text)) << text;
    EXPECT_EQ(text.compare(0, kBefore.size(), kBefore), 0) << text;
    ASSERT_GE(text.size(), kAfter.size());
    EXPECT_EQ(text.substr(text.size() - kAfter.size()), kAfter) << text;
    for (const char *key : {"GroundMode", "CursorMode", "Interval"})
      EXPECT_EQ(IniKeyCount(text, "HESTRAL", key), 1) << key << "\n" << text;
  }
};

Sequence Sets(const std::string &word, int firstValue) {
  Sequence commands;
  for (int i = 0; i < kRunsPerProcess; ++i)
    commands.push_back({word, "work.txt", std::to_string(firstValue + i)});
  return commands;
}

TEST_F(ConcurrentSettingsTest, WritersOfDistinctKeysLoseNothingAndReadersSeeWholeFiles) {
  if (UnderWine()) GTEST_SKIP() << kUnlockedProfile;
  const std::string keys[] = {"GroundMode", "CursorMode", "Interval"};
  const std::string setWords[] = {"fDePakSetBackGroundMode", "fDePakSetCursorMode",
                                  "fDePakSetCursorInterval"};
  const std::string getWords[] = {"DePakGetBackGroundMode", "DePakGetCursorMode",
                                  "DePakGetCursorInterval"};
  std::vector<Sequence> sequences;
  for (const std::string &word : setWords) sequences.push_back(Sets(word, 1));
  for (int reader = 0; reader < 5; ++reader)
    sequences.push_back(Sequence(kRunsPerProcess, {getWords[reader % 3]}));
  std::vector<std::vector<int>> statuses = RunAtOnce(sequences);

  for (size_t writer = 0; writer < 3; ++writer)
    EXPECT_EQ(statuses[writer], std::vector<int>(kRunsPerProcess, 1)) << keys[writer];
  // A reader sees the value from before the writers or one that they wrote,
  // never the default of a file that it found missing or half written.
  for (size_t reader = 3; reader < statuses.size(); ++reader)
    for (int status : statuses[reader])
      EXPECT_TRUE(status == 100 || (status >= 1 && status <= 50)) << status;

  ExpectFileIntact();
  for (const std::string &key : keys) EXPECT_EQ(Setting(key), "50") << key;
  EXPECT_EQ(Setting("RetCode"), "1");
}

TEST_F(ConcurrentSettingsTest, WritersOfOneKeyLeaveOneWholeValue) {
  if (UnderWine()) GTEST_SKIP() << kUnlockedProfile;
  const int kWriters = 8;
  std::vector<Sequence> sequences;
  std::set<std::string> lastValues;
  for (int writer = 0; writer < kWriters; ++writer) {
    sequences.push_back(Sets("DePakSetCursorMode", 1000 * (writer + 1)));
    lastValues.insert(std::to_string(1000 * (writer + 1) + kRunsPerProcess - 1));
  }
  std::vector<std::vector<int>> statuses = RunAtOnce(sequences);

  for (const std::vector<int> &writer : statuses)
    EXPECT_EQ(writer, std::vector<int>(kRunsPerProcess, 1));
  ExpectFileIntact();
  // The last write of all is some writer's last.
  std::optional<std::string> cursorMode = Setting("CursorMode");
  ASSERT_TRUE(cursorMode.has_value());
  EXPECT_EQ(lastValues.count(*cursorMode), 1u) << *cursorMode;
  EXPECT_EQ(Setting("GroundMode"), "100");
  EXPECT_EQ(Setting("Interval"), "100");
}

}  // namespace
