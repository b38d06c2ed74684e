// The progress bar: its text, when it is drawn, and that it stays off
// anything that is not a terminal.
#include "depak/library/progress_bar.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "depak/result_codes.h"
#include "tests/depak_library/library_fixture.h"
#include "tests/depak_library/pseudo_terminal.h"
#include "tests/support/process.h"

namespace {

const char kEraseLine[] = "\r\033[K";

size_t CountOf(const std::string &text, const std::string &part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(ProgressLine, ShowsTheGaugeOnlyWhenATotalIsKnown) {
  const uint64_t kMax = UINT64_MAX;
  struct Case {
    uint64_t entriesDone, entriesTotal, bytesDone, bytesTotal;
    const char *line;
  } cases[] = {
      {0, 0, 0, 0, "0 files 0.0 MB"},
      {120, 0, 12345678, 0, "120 files 12.3 MB"},
      {120, 300, 12300000, 40000000, "[###.......] 30% 120/300 files 12.3/40.0 MB"},
      {120, 300, 16800000, 40000000, "[####......] 42% 120/300 files 16.8/40.0 MB"},
      {3, 4, 0, 0, "[#######...] 75% 3/4 files 0.0 MB"},
      {0, 4, 0, 0, "[..........] 0% 0/4 files 0.0 MB"},
      {5, 4, 9000000, 8000000, "[##########] 100% 5/4 files 9.0/8.0 MB"},
      {kMax, kMax, kMax, kMax,
       "[##########] 100% 18446744073709551615/18446744073709551615 files "
       "18446744073709.6/18446744073709.6 MB"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    char line[200];
    FormatProgressLine(line, sizeof line, c.entriesDone, c.entriesTotal, c.bytesDone, c.bytesTotal);
    EXPECT_STREQ(line, c.line);
  }
}

TEST(ProgressLine, IsCutToTheBufferAndTerminated) {
  char line[9];
  memset(line, 'z', sizeof line);
  FormatProgressLine(line, sizeof line, 120, 300, 12300000, 40000000);
  EXPECT_STREQ(line, "[###....");
}

class ProgressDrawingTest : public DepakLibraryTest {
 protected:
  // What DePak with the stand-in's progress command draws on a terminal.
  std::string DrawnOnTerminal(const std::string &commandLine) {
    PseudoTerminal terminal;
    {
      StderrOnTerminal onTerminal(terminal);
      RunDePak(commandLine);
    }
    EXPECT_EQ(lastResult_, kDepakOk);
    // The bar, if any, ends by erasing its line; a short wait for nothing
    // shows that nothing was drawn.
    terminal.WaitFor(kEraseLine, library_.getCursorMode() ? 20000 : 200);
    return terminal.shown();
  }
};

TEST_F(ProgressDrawingTest, DrawsOnATerminalInCursorModeAndErasesAtTheEnd) {
  library_.setCursorMode(1);
  library_.setCursorInterval(1);
  std::string shown = DrawnOnTerminal("progress 3 known 5");
  EXPECT_EQ(CountOf(shown, "files"), 3u) << shown;
  EXPECT_NE(shown.find("\r[###.......] 33% 1/3 files 1.0/3.0 MB\033[K"), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("\r[##########] 100% 3/3 files 3.0/3.0 MB\033[K"), std::string::npos)
      << shown;
  ASSERT_GE(shown.size(), strlen(kEraseLine));
  EXPECT_EQ(shown.substr(shown.size() - strlen(kEraseLine)), kEraseLine) << shown;
}

TEST_F(ProgressDrawingTest, ShowsCountsAloneWhileTotalsAreUnknown) {
  library_.setCursorMode(1);
  std::string shown = DrawnOnTerminal("progress 2 unknown 0");
  EXPECT_NE(shown.find("\r1 files 1.0 MB\033[K"), std::string::npos) << shown;
  EXPECT_EQ(shown.find('%'), std::string::npos) << shown;
}

TEST_F(ProgressDrawingTest, RedrawsNoMoreOftenThanTheInterval) {
  library_.setCursorMode(1);
  library_.setCursorInterval(60000);
  std::string shown = DrawnOnTerminal("progress 50 known 0");
  EXPECT_EQ(CountOf(shown, "files"), 1u) << shown;
  EXPECT_NE(shown.find(" 1/50 files"), std::string::npos) << shown;
}

TEST_F(ProgressDrawingTest, DrawsNothingWhenTheCursorModeIsOff) {
  library_.setCursorMode(0);
  EXPECT_EQ(DrawnOnTerminal("progress 3 known 0"), "");
  PseudoTerminal terminal;
  StderrOnTerminal onTerminal(terminal);
  EXPECT_NE(RunDePak("observe").find("progress=0"), std::string::npos);
}

TEST_F(ProgressDrawingTest, HandsNoCallbackWhenStderrIsAPipe) {
  library_.setCursorMode(1);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  int savedStderr = dup(2);
  dup2(pipeEnds[1], 2);
  std::string observed = RunDePak("observe");
  RunDePak("progress 3 known 0");
  dup2(savedStderr, 2);
  close(savedStderr);
  close(pipeEnds[1]);
  std::string written;
  char chunk[256];
  ssize_t got;
  while ((got = read(pipeEnds[0], chunk, sizeof chunk)) > 0) written.append(chunk, got);
  close(pipeEnds[0]);
  EXPECT_NE(observed.find("progress=0"), std::string::npos) << observed;
  EXPECT_EQ(written, "");
}

TEST_F(ProgressDrawingTest, OvakDrawsTheBarOnItsTerminalWithTheStoredCursorMode) {
  WriteSettings("[HESTRAL]\nCursorMode=1\n");
  PseudoTerminal terminal;
  TerminalProgram ovak = StartOnTerminal(
      {folder_.Join("ovak"), "DePak", folder_.Join("work"), "progress", "2", "known", "0"},
      {"XDG_CONFIG_HOME=" + configFolder_}, &terminal);
  EXPECT_TRUE(terminal.WaitFor("1/2 files")) << terminal.shown();
  std::string standardOutput;
  EXPECT_EQ(FinishProgram(ovak, &standardOutput), kDepakOk);
  EXPECT_EQ(standardOutput, "");
}

}  // namespace
