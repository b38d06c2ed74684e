// What ovak answers on its own, without loading the library: the usage for
// --help, -h and a bare run on a terminal, the version for --version. Every
// other command line, an empty one from a program included, goes on to the
// library as before.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

const char *const kWords[] = {"DePak",
                              "DePakCheckArchive",
                              "DePakConfigDialog",
                              "DePakGetVersion",
                              "DePakGetRunning",
                              "DePakGetBackGroundMode",
                              "DePakGetCursorMode",
                              "DePakGetCursorInterval",
                              "DePakSetBackGroundMode",
                              "DePakSetCursorMode",
                              "DePakSetCursorInterval"};

// A copy of ovak alone in a folder: any run that loaded the library fails.
class UsageTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string program;
    ASSERT_TRUE(ReadFile(BuildPath("ovak"), &program));
    lonely_ = folder_.Join("ovak");
    WriteFile(lonely_, program);
    ASSERT_EQ(0, chmod(lonely_.c_str(), 0755));
  }

  ScopedTempDir folder_;
  std::string lonely_;
};

void ExpectUsage(const std::string &text) {
  EXPECT_EQ(0u, text.find("usage: ovak [f]WORD [WORKFILE [ARGUMENT...]]\n")) << text;
  for (const char *word : kWords) EXPECT_NE(std::string::npos, text.find(word)) << word;
  EXPECT_NE(std::string::npos, text.find("WORKFILE")) << text;
  EXPECT_NE(std::string::npos, text.find("man ovak")) << text;
}

TEST_F(UsageTest, HelpAndVersionAreAnsweredWithoutTheLibrary) {
  struct Row {
    std::vector<std::string> args;
    bool usage;
    const char *output;  // when not the usage
  } rows[] = {
      {{"--version"}, false, "ovak " OVAK_VERSION "\n"},
      {{"--version", "x"}, false, "ovak " OVAK_VERSION "\n"},
      {{"--help"}, true, ""},
      {{"-h"}, true, ""},
      {{"--help", "DePak", "w.txt"}, true, ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.args[0]);
    std::vector<std::string> argv = {lonely_};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    ProcessResult run = RunProcess(argv);
    EXPECT_EQ(0, run.exitStatus);
    EXPECT_EQ("", run.standardError);
    if (row.usage)
      ExpectUsage(run.standardOutput);
    else
      EXPECT_EQ(row.output, run.standardOutput);
  }
}

TEST_F(UsageTest, EveryOtherCommandLineStillNeedsTheLibrary) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {}, {"--HELP"}, {"-help"}, {"DePak", "--help"}, {"x", "-h"}}) {
    SCOPED_TRACE(args.empty() ? "(no arguments)" : args[0]);
    args.insert(args.begin(), lonely_);
    ProcessResult run = RunProcess(args);
    EXPECT_EQ(0, run.exitStatus);
    EXPECT_EQ("", run.standardOutput);
    EXPECT_NE(std::string::npos, run.standardError.find("OVAK.EXE Error Report: "))
        << run.standardError;
  }
}

// Output of program run with no argument, its standard output a terminal.
std::string RunOnTerminal(const std::string &program, int *status) {
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  std::string shown;
  if (pid < 0) {
    ADD_FAILURE() << "cannot open a pseudo-terminal";
    return shown;
  }
  char chunk[4096];
  for (;;) {
    struct pollfd ready = {master, POLLIN, 0};
    if (poll(&ready, 1, 20000) <= 0) break;
    ssize_t got = read(master, chunk, sizeof chunk);
    if (got <= 0) break;  // EIO once the program has ended
    shown.append(chunk, static_cast<size_t>(got));
  }
  close(master);
  int wait = 0;
  waitpid(pid, &wait, 0);
  *status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  return shown;
}

TEST_F(UsageTest, ABareRunOnATerminalShowsTheUsage) {
  int status = -1;
  std::string shown = RunOnTerminal(lonely_, &status);
  EXPECT_EQ(0, status);
  // The terminal turns each line end into CR LF.
  std::string text;
  for (char c : shown)
    if (c != '\r') text += c;
  ExpectUsage(text);
  EXPECT_EQ(std::string::npos, text.find("Error")) << text;
}

}  // namespace
