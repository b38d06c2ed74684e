// The progress bar: its text at each width, when it is drawn, that it fits
// the terminal and follows a change of its size, that it is erased at the
// end and on an interruption, and that it stays off anything that is not a
// terminal.
#include "depak/library/posix/progress_bar.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "depak/library/posix/progress_line.h"
#include "depak/result_codes.h"
#include "tests/depak_library/library_fixture.h"
#include "tests/depak_library/pseudo_terminal.h"
#include "tests/support/process.h"

namespace {

const char kEraseLine[] = "\r\033[K";
const char kLongName[] = "docs/a-folder-with-a-rather-long-name/and-another-one/entry-";

size_t CountOf(const std::string &text, const std::string &part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::string Line(const ProgressState &state, int width) {
  char line[2048];
  FormatProgressLine(state, width, line, sizeof line);
  return line;
}

TEST(ProgressLine, ShowsWhatIsKnownAndGivesUpPartsAsRoomRunsOut) {
  const uint64_t kMax = UINT64_MAX;
  struct Case {
    ProgressState state;
    int width;
    const char *line;
  } cases[] = {
      {{0, 0, 0, 0, 0, nullptr}, 80, "0 B 0:00 0 files"},
      // No totals: no percentage, gauge or remaining time; the rate after a second.
      {{120, 0, 12345678, 0, 2500, nullptr}, 80, "12.3 MB 4.9 MB/s 0:02 120 files"},
      {{120, 300, 12300000, 40000000, 4000, "docs/big.bin"},
       80,
       " 30% [###.......] 12.3/40.0 MB 3.1 MB/s 0:04 ETA 0:09 docs/big.bin"},
      {{120, 300, 12300000, 40000000, 4000, "docs/big.bin"},
       200,
       " 30% [###.......] 12.3/40.0 MB 3.1 MB/s 0:04 ETA 0:09 120/300 files docs/big.bin"},
      // Narrow: the percentage, bytes and times stay; 31 columns of 32.
      {{120, 300, 12300000, 40000000, 4000, "docs/big.bin"}, 32, " 30% 12.3/40.0 MB 0:04 ETA 0:09"},
      // The name keeps its end.
      {{120, 300, 12300000, 40000000, 4000, "docs/a-folder-with-a-long-name/big.bin"},
       60,
       " 30% 12.3/40.0 MB 3.1 MB/s 0:04 ETA 0:09 ...ng-name/big.bin"},
      {{3, 4, 0, 0, 0, nullptr}, 80, " 75% [#######...] 0 B 0:00 3/4 files"},
      {{5, 4, 9000000, 8000000, 3725000, nullptr},
       80,
       "100% [##########] 9.0/8.0 MB 2.4 kB/s 1:02:05 5/4 files"},
      {{kMax, kMax, kMax, kMax, 1000, nullptr},
       80,
       "100% [##########] 18.4/18.4 EB 18.4 EB/s 0:01"},
      // Control bytes and bytes that are not UTF-8 show as '?'.
      {{1, 2, 500, 900, 2000, "tab\there\xff\xc3\xa9t"},
       80,
       " 55% [#####.....] 500/900 B 250 B/s 0:02 ETA 0:02 1/2 files tab?here?\xc3\xa9t"},
      {{1, 2, 500, 900, 2000, "abc"}, 12, " 55% 0:02"},
      {{1, 2, 500, 900, 2000, "abc"}, 1, ""},
      {{1, 2, 500, 900, 2000, "abc"}, 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.line, Line(c.state, c.width));
  }
}

TEST(ProgressLine, NeverTakesTheLastColumnAndStopsAtTheBuffer) {
  std::string name = std::string(kLongName) + std::string(600, 'n') + ".bin";
  ProgressState state = {7, 9, 123456789, 987654321, 65000, name.c_str()};
  for (int width = 1; width <= 700; ++width) {
    SCOPED_TRACE(width);
    std::string line = Line(state, width);
    EXPECT_LE(line.size(), static_cast<size_t>(width > 512 ? 511 : width - 1));
    if (width >= 60) {
      EXPECT_NE(std::string::npos, line.find("n.bin")) << line;
    }
  }
  char small[9];
  memset(small, 'z', sizeof small);
  FormatProgressLine(state, 80, small, sizeof small);
  EXPECT_STREQ(" 12% [#.", small);
}

// Each drawing between its "\r" and the erasing after it.
std::vector<std::string> Drawings(const std::string &shown) {
  std::vector<std::string> drawings;
  for (size_t at = shown.find('\r'); at != std::string::npos;) {
    size_t end = shown.find("\033[K", at);
    if (end == std::string::npos) break;
    if (end > at + 1) drawings.push_back(shown.substr(at + 1, end - at - 1));
    at = shown.find('\r', end);
  }
  return drawings;
}

class ProgressDrawingTest : public DepakLibraryTest {
 protected:
  // What DePak with the stand-in's progress command draws on a terminal.
  std::string DrawnOnTerminal(const std::string &commandLine, int width = 0) {
    PseudoTerminal terminal;
    if (width > 0) terminal.SetWidth(static_cast<unsigned short>(width));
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

TEST_F(ProgressDrawingTest, FitsTheTerminalOnOneLineAndIsErasedAtTheEnd) {
  library_.setCursorMode(1);
  library_.setCursorInterval(1);
  for (int width : {32, 80, 200}) {
    SCOPED_TRACE(width);
    // Calls far enough apart that a busy machine does not deliver two of
    // them at once, which the interval would rightly draw as one.
    std::string shown = DrawnOnTerminal("progress 3 known 50", width);
    EXPECT_EQ(std::string::npos, shown.find('\n')) << shown;
    std::vector<std::string> drawings = Drawings(shown);
    ASSERT_EQ(3u, drawings.size()) << shown;
    for (const std::string &drawing : drawings)
      EXPECT_LE(drawing.size(), static_cast<size_t>(width - 1)) << drawing;
    EXPECT_EQ(0u, drawings[0].find(" 33% ")) << drawings[0];
    EXPECT_NE(std::string::npos, drawings[0].find("1.0/3.0 MB")) << drawings[0];
    EXPECT_EQ(0u, drawings[2].find("100% ")) << drawings[2];
    if (width == 200) {
      EXPECT_NE(std::string::npos, drawings[2].find(std::string(kLongName) + "3.bin"));
    } else if (width == 80) {
      EXPECT_NE(std::string::npos, drawings[2].find("...")) << drawings[2];
    }
    ASSERT_GE(shown.size(), strlen(kEraseLine));
    EXPECT_EQ(kEraseLine, shown.substr(shown.size() - strlen(kEraseLine))) << shown;
  }
}

TEST_F(ProgressDrawingTest, ShowsCountsAloneWhileTotalsAreUnknown) {
  library_.setCursorMode(1);
  std::string shown = DrawnOnTerminal("progress 2 unknown 0");
  EXPECT_NE(shown.find("\r1.0 MB 0:00 1 files "), std::string::npos) << shown;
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

TEST_F(ProgressDrawingTest, LeavesTheSignalHandlersAsItFoundThem) {
  library_.setCursorMode(1);
  struct sigaction before[4], after[4];
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH};
  for (int i = 0; i < 4; ++i) sigaction(signals[i], nullptr, &before[i]);
  DrawnOnTerminal("progress 2 known 0");
  for (int i = 0; i < 4; ++i) {
    sigaction(signals[i], nullptr, &after[i]);
    EXPECT_EQ(before[i].sa_handler, after[i].sa_handler) << strsignal(signals[i]);
  }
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

TEST_F(ProgressDrawingTest, FollowsANewWidthAndIsErasedWhenInterrupted) {
  // ovak leaves the library's interval at its 500 ms; a new width is drawn at once.
  WriteSettings("[HESTRAL]\nCursorMode=1\n");
  PseudoTerminal terminal;
  terminal.SetWidth(200);
  TerminalProgram ovak = StartOnTerminal(
      {folder_.Join("ovak"), "DePak", folder_.Join("work"), "progress", "100", "known", "100"},
      {"XDG_CONFIG_HOME=" + configFolder_}, &terminal);
  ASSERT_TRUE(terminal.WaitFor(std::string(kLongName) + "1.bin\033[K")) << terminal.shown();
  terminal.SetWidth(40);
  // The terminal is not ovak's controlling one, so the signal is sent by hand.
  ASSERT_EQ(0, kill(ovak.pid, SIGWINCH));
  size_t resizedAt = terminal.shown().size();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(terminal.WaitFor("\033[K")) << terminal.shown();
  ASSERT_EQ(0, kill(ovak.pid, SIGINT));
  std::string standardOutput;
  // The library stops the work and answers; ovak lives on to write the work file.
  EXPECT_EQ(kDepakInterrupted, FinishProgram(ovak, &standardOutput));
  EXPECT_TRUE(terminal.WaitFor(kEraseLine)) << terminal.shown();
  std::string shown = terminal.shown();
  EXPECT_EQ(kEraseLine, shown.substr(shown.size() - strlen(kEraseLine))) << shown;
  // The first drawing after the signal may have been under way already.
  std::vector<std::string> after = Drawings(shown.substr(resizedAt));
  ASSERT_GE(after.size(), 3u) << shown;
  for (size_t i = 1; i < after.size(); ++i) EXPECT_LE(after[i].size(), 39u) << after[i];
  EXPECT_EQ(std::string::npos, shown.find('\n')) << shown;
}

}  // namespace
