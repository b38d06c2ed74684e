/*
 * Checks how SplitCommandLine cuts text and how it and FreeArgList treat memory. A table covers
 * the splitting rules, and further tests cover block sizes, the order of release, the argument
 * limit and failed allocations. The fixture resets the recording platform before each test and
 * afterwards expects no live block, so every test must free its list.
 */
#include "bridge/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/messages.h"
#include "tests/support/recording_platform.h"

namespace {

std::vector<std::string> Elements(const ArgList &args) {
  std::vector<std::string> result;
  // A string cannot be built from a null pointer, so this suits only lists without a failed
  // element.
  for (int16_t i = 0; i < args.count; ++i) result.push_back(args.elements[i]);
  return result;
}

std::vector<std::string> Split(const std::string &text) {
  ArgList args = SplitCommandLine(text.c_str());
  EXPECT_TRUE(args.complete);
  // The strings are copied out before the list is freed, so the result outlives the blocks.
  std::vector<std::string> result = Elements(args);
  FreeArgList(args.elements, args.count);
  return result;
}

class CommandLineTest : public testing::Test {
 protected:
  void SetUp() override { ResetRecordingPlatform(); }
  void TearDown() override { EXPECT_EQ(g_recording.liveBlocks, 0) << "blocks leaked"; }
};

struct SplitCase {
  std::string text;
  std::vector<std::string> elements;
};

TEST_F(CommandLineTest, SplitsByTheProgramsRules) {
  // A quote can both drop and open: abc"def ghi"jkl loses abc, yields def ghi, and jkl follows as
  // its own argument without a blank. A control byte ends a quoted part: in "ab, tab, cd" the tab
  // closes ab, then the last quote drops cd and opens an empty argument.
  const SplitCase cases[] = {
      {"DePak x y", {"DePak", "x", "y"}},
      {"  fDePak   out.txt  p1   \"a b.txt\"  ", {"fDePak", "out.txt", "p1", "a b.txt"}},
      {"", {}},
      {" \t  \t", {}},
      {"\"\"", {""}},
      {"\"", {""}},
      {"\"\" x", {"", "x"}},
      {"\"\"\"\"", {"", ""}},
      {"\"\"\"", {"", ""}},
      {"\"abc", {"abc"}},
      {"\"a b", {"a b"}},
      {"\"a \"", {"a "}},
      {"\" a\"", {" a"}},
      {"\"abc\"def", {"abc", "def"}},
      {"\"a\"\"b\"", {"a", "b"}},
      {"abc\"def ghi\"jkl", {"def ghi", "jkl"}},
      {"x\"y z\"w", {"y z", "w"}},
      {"abc\"", {""}},
      {"x\"\"", {""}},
      {"\"ab\tcd\"", {"ab", ""}},
      {"\"\tabc", {"", "abc"}},
      {"a\x01"
       "b",
       {"a", "b"}},
      {"DePak x\r", {"DePak", "x"}},
      {"a\nb\rc\td", {"a", "b", "c", "d"}},
      {"back\\slash \"q\\\" x", {"back\\slash", "q\\", "x"}},
      {"\x7f\xff \"\xe0 \x80\"", {"\x7f\xff", "\xe0 \x80"}},
      // Code page 932: three double-byte characters, a blank and a digit; and
      // a character whose second byte is the backslash.
      {"\"\x83\x65\x83\x58\x83\x67 1\"", {"\x83\x65\x83\x58\x83\x67 1"}},
      {"\x95\x5c \"\x95\x5c\"", {"\x95\x5c", "\x95\x5c"}},
  };
  for (const SplitCase &c : cases) {
    // Prints control bytes as escapes, so a failing case can be told from its neighbours.
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(Split(c.text), c.elements);
  }
}

TEST_F(CommandLineTest, EachElementTakesExactlyItsLengthPlusOne) {
  // The quotes are not stored: lengths 3, 0 and 2 need blocks of 4, 1 and 3 bytes with the NUL.
  ArgList args = SplitCommandLine("abc \"\" de");
  ASSERT_EQ(args.count, 3);
  // The array first, then one block per element.
  std::vector<uint16_t> expected = {kMaxArguments * sizeof(char *), 4, 1, 3};
  EXPECT_EQ(g_recording.requestedSizes, expected);
  FreeArgList(args.elements, args.count);
}

TEST_F(CommandLineTest, FreesElementsLastFirstThenTheArray) {
  ArgList args = SplitCommandLine("a b c");
  ASSERT_EQ(args.count, 3);
  // The addresses are noted before the release, as the array cannot be read after it.
  std::vector<void *> expected = {args.elements[2], args.elements[1], args.elements[0],
                                  args.elements};
  FreeArgList(args.elements, args.count);
  EXPECT_EQ(g_recording.freed, expected);
}

TEST_F(CommandLineTest, HoldsExactly1024ArgumentsAndMarksMoreAsIncomplete) {
  std::string text;
  // The blank after the last argument must not count as the start of another.
  for (int i = 0; i < kMaxArguments; ++i) text += "a ";
  ArgList full = SplitCommandLine(text.c_str());
  EXPECT_EQ(full.count, kMaxArguments);
  EXPECT_TRUE(full.complete);
  FreeArgList(full.elements, full.count);

  // The argument past the limit is not stored; those before it stay in the list, which is only
  // marked incomplete.
  text += "one-too-many";
  ArgList over = SplitCommandLine(text.c_str());
  EXPECT_EQ(over.count, kMaxArguments);
  EXPECT_FALSE(over.complete);
  FreeArgList(over.elements, over.count);
}

TEST_F(CommandLineTest, ArrayThatCannotBeAllocatedGivesAnEmptyIncompleteList) {
  // The first request is for the array itself, so no element is ever tried.
  g_recording.failRequest = 1;
  ArgList args = SplitCommandLine("DePak x");
  EXPECT_EQ(args.count, 0);
  EXPECT_EQ(args.elements, nullptr);
  EXPECT_FALSE(args.complete);
  ASSERT_EQ(g_recording.messages.size(), 1u);
  EXPECT_STREQ(g_recording.messages[0].text.c_str(), kOutOfMemoryText);
  // A null array makes this return at once, so nothing is recorded as freed.
  FreeArgList(args.elements, args.count);
  EXPECT_TRUE(g_recording.freed.empty());
}

TEST_F(CommandLineTest, ElementThatCannotBeAllocatedIsCountedAndMarksTheListIncomplete) {
  g_recording.failRequest = 3;  // the array, "a", then "b" fails
  ArgList args = SplitCommandLine("a b c");
  // The failed element keeps its slot as null and splitting goes on, so c stays at index 2.
  ASSERT_EQ(args.count, 3);
  EXPECT_FALSE(args.complete);
  EXPECT_STREQ(args.elements[0], "a");
  EXPECT_EQ(args.elements[1], nullptr);
  EXPECT_STREQ(args.elements[2], "c");
  EXPECT_EQ(g_recording.messages.size(), 1u);
  // The list must be freed even with a null in its middle; the fixture then checks that a, c and
  // the array are gone.
  FreeArgList(args.elements, args.count);
}

}  // namespace
