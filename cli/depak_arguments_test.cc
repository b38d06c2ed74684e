/*
 * Checks the step from depak's argument words to the engine's command line by reading that line
 * back with the engine's own SplitCommandWords. Names must come back quoted and unchanged,
 * switches unquoted, so quoting and splitting are tested as a pair. The later cases look at the
 * flags set along the way and at the problem text of a refused command.
 */
#include "cli/depak_arguments.h"

#include <gtest/gtest.h>

#include "cli/engine_quoting.h"
#include "depak/engine/commands/command_words.h"

namespace {

// What the engine reads back from a command line.
std::vector<CommandWord> EngineWords(const std::string &line) {
  std::vector<CommandWord> words;
  EXPECT_TRUE(SplitCommandWords(line.c_str(), &words)) << line;
  return words;
}

TEST(QuotedWordTest, TheEngineReadsEveryWordBackByteForByteAsAName) {
  // Byte 0 is left out because the line travels as a C string and would end there.
  std::string everyByte;
  for (int byte = 1; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  const std::string words[] = {"plain", "my file.txt", "it's", "\"double\"", "'''", "\"'\"'",
                               "-o", "--", "@list.txt", "", "tab\there\nnewline", everyByte};
  for (const std::string &word : words) {
    // The word goes in twice so that a quoted part that ends too early or too late also upsets its
    // neighbour; with the x, three words must return, even for the empty word.
    std::vector<CommandWord> read = EngineWords("x " + QuotedWord(word) + " " + QuotedWord(word));
    ASSERT_EQ(3u, read.size()) << word;
    for (size_t i : {1u, 2u}) {
      EXPECT_EQ(word, read[i].text);
      EXPECT_TRUE(read[i].quoted) << word;
    }
  }
}

// In the third case the first "--" ends the switches and is dropped, so "-q" and the second "--"
// become names.
TEST(DepakArgumentsTest, SwitchesPassOnAndEveryNameIsQuoted) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> names;     // as the engine reads them, quoted
    std::vector<std::string> switches;  // unquoted words
  } cases[] = {
      {{"x", "a b.zip", "-o", "out dir", "-y"}, {"a b.zip", "out dir"}, {"x", "-o", "-y"}},
      {{"x", "a.zip", "-oout dir"}, {"a.zip", "out dir"}, {"x", "-o"}},
      {{"a", "a.zip", "-mt", "4", "--", "-q", "--"}, {"a.zip", "-q", "--"}, {"a", "-mt4"}},
      {{"L", "-s", "@x.zip"}, {"@x.zip"}, {"l", "-s"}},
      {{"e", "a.zip", "-@", "list.txt"}, {"a.zip"}, {"e", "@list.txt"}},
      {{"t", "-"}, {"-"}, {"t"}},
  };
  for (const Case &c : cases) {
    DepakInvocation invocation = ReadDepakArguments(c.arguments);
    ASSERT_EQ(DepakAsk::kRun, invocation.ask) << invocation.problem;
    std::vector<std::string> names, switches;
    // Order is kept within each list, but how names and switches interleave is not compared here.
    for (const CommandWord &word : EngineWords(invocation.commandLine))
      (word.quoted ? names : switches).push_back(word.text);
    EXPECT_EQ(c.names, names) << invocation.commandLine;
    EXPECT_EQ(c.switches, switches) << invocation.commandLine;
  }
  EXPECT_TRUE(ReadDepakArguments({"x", "a.zip", "-q"}).quiet);
  // Where standard output carries data, the report must keep off it.
  EXPECT_TRUE(ReadDepakArguments({"x", "a.zip", "-o", "-"}).dataOnOutput);
  EXPECT_TRUE(ReadDepakArguments({"e", "a.zip", "-o-", "*.txt"}).dataOnOutput);
  // "-" is the first name although a switch precedes it, so it is the archive that a writes.
  EXPECT_TRUE(ReadDepakArguments({"a", "-q", "-", "-t", "tgz", "docs"}).dataOnOutput);
  EXPECT_EQ("a '-' -ttgz 'docs'", ReadDepakArguments({"a", "-", "-t", "tgz", "docs"}).commandLine);
  // Here docs.tar has already taken the archive's place, so "-" is only a name to add.
  EXPECT_FALSE(ReadDepakArguments({"a", "docs.tar", "-"}).dataOnOutput);
  // With x an archive "-" is read, not written, so standard output stays free for the report.
  EXPECT_FALSE(ReadDepakArguments({"x", "-", "-o", "out"}).dataOnOutput);
  EXPECT_FALSE(ReadDepakArguments({"x", "a.zip", "--", "-o", "-"}).dataOnOutput);
  EXPECT_FALSE(ReadDepakArguments({"x", "a.zip", "--", "-q"}).quiet);
}

// "-x y" is refused for its blank; an unfamiliar switch without blanks or quotes would pass on to
// the engine.
TEST(DepakArgumentsTest, MistakesAreUsageErrorsAndHelpAndVersionAreAsked) {
  struct Case {
    std::vector<std::string> arguments;
    DepakAsk ask;
    const char *problem;
  } cases[] = {
      {{}, DepakAsk::kUsageError, "missing command letter"},
      {{"z", "a.zip"}, DepakAsk::kUsageError, "unknown command: z"},
      {{"ax", "a.zip"}, DepakAsk::kUsageError, "unknown command: ax"},
      {{"l"}, DepakAsk::kUsageError, "missing archive name"},
      {{"l", "-s", "--"}, DepakAsk::kUsageError, "missing archive name"},
      {{"l", "a.zip", "-x y"}, DepakAsk::kUsageError, "unknown switch: -x y"},
      {{"a", "-@", "l.txt", "a.zip"}, DepakAsk::kUsageError,
       "the archive name comes before a list file"},
      {{"a", "a.zip", "-@", "my list.txt"}, DepakAsk::kUsageError, "a list file name"},
      {{"--help"}, DepakAsk::kHelp, ""},
      {{"--version"}, DepakAsk::kVersion, ""},
  };
  for (const Case &c : cases) {
    DepakInvocation invocation = ReadDepakArguments(c.arguments);
    EXPECT_EQ(c.ask, invocation.ask) << c.problem;
    // Position 0 means that the problem begins with the expected text, so a case may give just the
    // start of a message.
    EXPECT_EQ(0u, invocation.problem.find(c.problem)) << invocation.problem;
  }
}

}  // namespace
