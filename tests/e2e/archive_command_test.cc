// DePak joins the elements after the work file into one command line with
// single blanks and refuses, without calling the library, a command that it
// could not carry out whole.

#include <string>
#include <vector>

#include "tests/e2e/ovak_test.h"

namespace {

typedef std::vector<std::string> Lines;

// The calls of a DePak run that handed the library this logged command line.
Lines ArchiveCalls(const std::string &loggedLine) {
  return {"DePakSetBackGroundMode 0", "DePakSetCursorMode 0", "DePak " + loggedLine + " 65529"};
}

struct JoinCase {
  std::vector<std::string> libraryArgs;  // the arguments after the work file
  std::string loggedLine;
};

TEST_F(OvakTest, DePakJoinsTheElementsAfterTheWorkFileWithSingleBlanks) {
  const JoinCase cases[] = {
      {{}, "[]"},
      {{"x"}, "[x]"},
      {{"x", "", "y"}, "[x  y]"},
      {{"-e", "arc.zip", "*.txt"}, "[-e arc.zip *.txt]"},
      {{"a b.txt"}, "[a b.txt]"},
      {{"x", "a b", "y"}, "[x a b y]"},
      {{"  lead", "trail  "}, "[  lead trail  ]"},
      {{""}, "[]"},
      {{"", ""}, "[ ]"},
      // A tab or a double quote keeps an argument from being quoted whole.
      {{"x\ty"}, "[x y]"},
      {{"say \"hi there\""}, "[say hi there]"},
      {{"C:\\dir\\", "\x83\x66\x81\x5b\x83\x5e.lzh"},
       "[C:\\x5cdir\\x5c \\x83f\\x81\\x5b\\x83^.lzh]"},
  };
  for (const JoinCase &c : cases) {
    SCOPED_TRACE(c.loggedLine);
    ClearCalls();
    std::vector<std::string> args = {"DePak", "work.txt"};
    args.insert(args.end(), c.libraryArgs.begin(), c.libraryArgs.end());
    EXPECT_EQ(Run(args).exitStatus, 0);
    EXPECT_EQ(Calls(), ArchiveCalls(c.loggedLine));
    EXPECT_TRUE(FileExists(workFolder_ + "/work.txt"));
  }
}

TEST_F(OvakTest, TheArchiveRowsPassTheLibrarysResultOn) {
  Script("DePak result -2\nDePakCheckArchive result 300\nDePakConfigDialog result -1\n");
  EXPECT_EQ(Run({"fDePak", "work.txt", "x"}).exitStatus, 254);
  EXPECT_EQ(Setting("RetCode"), "-2");
  EXPECT_TRUE(FileExists(workFolder_ + "/work.txt"));
  EXPECT_EQ(Run({"fDePakCheckArchive", "work.txt", "arc.zip", "0"}).exitStatus, 44);
  EXPECT_EQ(Setting("RetCode"), "300");
  EXPECT_EQ(Run({"fDePakConfigDialog", "work.txt", "0"}).exitStatus, 255);
  EXPECT_EQ(Setting("RetCode"), "-1");
}

// Commands that cannot be carried out as given: nothing reaches the library.
struct RefusedCase {
  std::string name;
  std::vector<std::string> args;  // after the command word
};

std::vector<std::string> With(std::vector<std::string> head, const std::vector<std::string> &tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST_F(OvakTest, ACommandThatCannotBeCarriedOutWholeNeverReachesTheLibrary) {
  const RefusedCase cases[] = {
      {"DePak without its work file", {}},
      {"1025 elements", With({"work.txt"}, std::vector<std::string>(1023, "a"))},
      {"a joined line of 32769 bytes",
       {"work.txt", std::string(16000, 'a'), std::string(16768, 'b')}},
      {"a joined line of 40000 bytes", {"work.txt", std::string(40000, 'z')}},
      {"long words", With({"work.txt"}, std::vector<std::string>(33, std::string(1000, 'w')))},
  };
  for (const RefusedCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Windows hands no program a command line this long.
    if (!FitsCommandLine(With({"fDePak"}, c.args))) continue;
    ClearRecords();
    for (const char *word : {"DePak", "fDePak"}) {
      ProcessResult run = Run(With({word}, c.args));
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(run.standardError, "");
    }
    EXPECT_EQ(Setting("RetCode"), "-32768");
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(FileExists(workFolder_ + "/work.txt"));
  }
}

TEST_F(OvakTest, ACommandAtTheLimitsStillRuns) {
  // 1024 elements: the word, the work file and 1022 library arguments.
  EXPECT_EQ(Run(With({"DePak", "work.txt"}, std::vector<std::string>(1022, "a"))).exitStatus, 0);
  std::string line(2 * 1022 - 1, ' ');
  for (size_t i = 0; i < line.size(); i += 2) line[i] = 'a';
  EXPECT_EQ(Calls(), ArchiveCalls("[" + line + "]"));

  // A joined line of 32768 bytes fills the block but for its NUL.
  ClearCalls();
  std::string first(16000, 'a'), second(16767, 'b');
  if (!FitsCommandLine({"DePak", "work.txt", first, second}))
    GTEST_SKIP() << "Windows hands no program a command line of 32768 bytes";
  EXPECT_EQ(Run({"DePak", "work.txt", first, second}).exitStatus, 0);
  EXPECT_EQ(Calls(), ArchiveCalls("[" + first + " " + second + "]"));
}

}  // namespace
