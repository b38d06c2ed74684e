#include "archiver/library_command_line.h"

#include <gtest/gtest.h>

#include <string>

#include "common/checked_alloc.h"
#include "tests/support/recording_platform.h"

namespace {

// Joins the elements of a command line of "DePak work" followed by tail.
bool Join(const std::string &tail, std::string *line) {
  std::string text = "DePak work " + tail;
  ArgList args = SplitCommandLine(text.c_str());
  char *joined = JoinLibraryCommandLine(args);
  if (joined) *line = joined;
  FreeBlock(joined);
  FreeArgList(args.elements, args.count);
  return joined != nullptr;
}

struct JoinCase {
  std::string tail;
  std::string line;
};

TEST(LibraryCommandLineTest, JoinsElementsWithSingleBlanksAndNoQuotes) {
  ResetRecordingPlatform();
  const JoinCase cases[] = {
      {"", ""},
      {"x", "x"},
      {"x \"\" y", "x  y"},
      {"a   b\tc", "a b c"},
      {"x \"a b.txt\"", "x a b.txt"},
      {"\"\"", ""},
  };
  for (const JoinCase &c : cases) {
    SCOPED_TRACE(c.tail);
    std::string line;
    ASSERT_TRUE(Join(c.tail, &line));
    EXPECT_EQ(line, c.line);
  }
  EXPECT_EQ(g_recording.liveBlocks, 0);
}

TEST(LibraryCommandLineTest, ALineThatWouldNotFitIsRefusedNotCut) {
  ResetRecordingPlatform();
  std::string word(16383, 'w');
  std::string line;
  // Two words and their blank: 32767 bytes, 32768 with a third byte.
  ASSERT_TRUE(Join(word + " " + word + "x", &line));
  EXPECT_EQ(line.size(), 32768u);
  EXPECT_FALSE(Join(word + " " + word + "xy", &line));
  EXPECT_FALSE(Join(std::string(40000, 'z'), &line));
  EXPECT_TRUE(g_recording.messages.empty());
  EXPECT_EQ(g_recording.liveBlocks, 0);
}

TEST(LibraryCommandLineTest, ABlockThatCannotBeAllocatedGivesNull) {
  ResetRecordingPlatform();
  std::string text = "DePak work x";
  ArgList args = SplitCommandLine(text.c_str());
  g_recording.failRequest = g_recording.requests + 1;
  EXPECT_EQ(JoinLibraryCommandLine(args), nullptr);
  EXPECT_EQ(g_recording.messages.size(), 1u);
  FreeArgList(args.elements, args.count);
}

}  // namespace
