/*
 * Runs SplitCommandWords over a table of lines and compares both the text and the quoted mark of
 * each word it returns.
 */
#include "depak/engine/commands/command_words.h"

#include <gtest/gtest.h>

namespace {

struct WordsCase {
  const char *line;
  bool complete;
  std::vector<std::string> words;
  std::vector<bool> quoted;
};

TEST(CommandWordsTest, BlanksQuotesAndTheirMixes) {
  // The 0x01 case is two literals side by side because the hex escape would otherwise take the b
  // as one more digit.
  const WordsCase cases[] = {
      {"a  b\tc", true, {"a", "b", "c"}, {false, false, false}},
      {"  ", true, {}, {}},
      {"'a b' \"c d\"", true, {"a b", "c d"}, {true, true}},
      {"x'y z'\"w v\"", true, {"xy zw v"}, {true}},
      {"\"it's\" 'say \"hi\"'", true, {"it's", "say \"hi\""}, {true, true}},
      {"''", true, {""}, {true}},
      {"back\\slash", true, {"back\\slash"}, {false}},
      {"-y '-y' @l '@l'", true, {"-y", "-y", "@l", "@l"}, {false, true, false, true}},
      {"a\x01" "b", true, {"a", "b"}, {false, false}},
      {"'open", false, {}, {}},
      {"ok \"open", false, {}, {}},
  };
  for (const WordsCase &c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<CommandWord> words;
    ASSERT_EQ(c.complete, SplitCommandWords(c.line, &words));
    // After an open quote only the false result is checked, not the words left behind.
    if (!c.complete) continue;
    // ASSERT, since with a different count the loop could index past the expected words.
    ASSERT_EQ(c.words.size(), words.size());
    for (size_t i = 0; i < words.size(); ++i) {
      EXPECT_EQ(c.words[i], words[i].text) << i;
      EXPECT_EQ(c.quoted[i], words[i].quoted) << i;
    }
  }
}

}  // namespace
