/*
 * Checks the joined text, the length limit and the failed allocation of JoinLibraryCommandLine.
 * ArgsOf builds an argument list without the splitter, and Join copies the result out and frees
 * the block. The recording platform counts blocks and messages, so each test resets it first.
 */
#include "archiver/library_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/checked_alloc.h"
#include "tests/support/recording_platform.h"

namespace {

// The split command line "DePak work" followed by the elements of tail.
class ArgsOf {
 public:
  explicit ArgsOf(const std::vector<std::string> &tail) : texts_{"DePak", "work"} {
    texts_.insert(texts_.end(), tail.begin(), tail.end());
    // Pointers are taken only once texts_ is complete, because growing the vector could move the
    // strings. They point into this object, which must outlive the list from args().
    for (std::string &text : texts_) elements_.push_back(&text[0]);
  }
  ArgList args() { return ArgList{static_cast<int16_t>(elements_.size()), elements_.data(), true}; }

 private:
  std::vector<std::string> texts_;
  std::vector<char *> elements_;
};

bool Join(const std::vector<std::string> &tail, std::string *line) {
  ArgsOf args(tail);
  char *joined = JoinLibraryCommandLine(args.args());
  if (joined) *line = joined;
  // Runs for a refused line too, where joined is null.
  FreeBlock(joined);
  return joined != nullptr;
}

struct JoinCase {
  std::vector<std::string> tail;
  std::string line;
};

TEST(LibraryCommandLineTest, JoinsElementsWithSingleBlanksAndNoQuotes) {
  ResetRecordingPlatform();
  // An empty element still gets its separator, so x, an empty one and y are joined with two
  // blanks.
  const JoinCase cases[] = {
      {{}, ""},
      {{"x"}, "x"},
      {{"x", "", "y"}, "x  y"},
      {{"a", "b", "c"}, "a b c"},
      {{"x", "a b.txt"}, "x a b.txt"},
      {{""}, ""},
  };
  for (const JoinCase &c : cases) {
    SCOPED_TRACE(c.line);
    std::string line;
    ASSERT_TRUE(Join(c.tail, &line));
    EXPECT_EQ(line, c.line);
  }
  EXPECT_EQ(g_recording.liveBlocks, 0);
}

TEST(LibraryCommandLineTest, ALineThatWouldNotFitIsRefusedNotCut) {
  ResetRecordingPlatform();
  // 16383 + 1 + 16384 makes 32768 characters, the longest line that fits with its NUL; one more is
  // refused.
  std::string word(16383, 'w');
  std::string line;
  // Two words and their blank: 32767 bytes, 32768 with a third byte.
  ASSERT_TRUE(Join({word, word + "x"}, &line));
  EXPECT_EQ(line.size(), 32768u);
  EXPECT_FALSE(Join({word, word + "xy"}, &line));
  EXPECT_FALSE(Join({std::string(40000, 'z')}, &line));
  // A line that is too long is refused silently, unlike a failed allocation, which shows one
  // message.
  EXPECT_TRUE(g_recording.messages.empty());
  EXPECT_EQ(g_recording.liveBlocks, 0);
}

TEST(LibraryCommandLineTest, ABlockThatCannotBeAllocatedGivesNull) {
  ResetRecordingPlatform();
  ArgsOf args({"x"});
  // Counted from the requests so far, this makes the next one fail, which is the line's block.
  g_recording.failRequest = g_recording.requests + 1;
  EXPECT_EQ(JoinLibraryCommandLine(args.args()), nullptr);
  EXPECT_EQ(g_recording.messages.size(), 1u);
}

}  // namespace
