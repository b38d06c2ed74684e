// The POSIX entry's command-line text, read back by the program's own
// splitting: what a caller passes in argv arrives as the elements it meant.
#include "platform/posix/command_text.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "bridge/command_line.h"
#include "tests/support/recording_platform.h"

namespace {

struct ArgvCase {
  std::vector<std::string> argv;  // without the program's name
  std::string text;
  std::vector<std::string> elements;  // what the program's splitting makes of it
};

TEST(CommandTextTest, ArgumentsArriveAsTheCallerMeantThem) {
  ResetRecordingPlatform();
  const ArgvCase cases[] = {
      {{}, "", {}},
      {{"DePakGetVersion"}, "DePakGetVersion", {"DePakGetVersion"}},
      {{"fDePak", "my out.txt", "x"}, "fDePak \"my out.txt\" x", {"fDePak", "my out.txt", "x"}},
      {{"fDePak out.txt \"a b\""}, "fDePak out.txt \"a b\"", {"fDePak", "out.txt", "a b"}},
      {{"DePak", "", "y"}, "DePak \"\" y", {"DePak", "", "y"}},
      {{"a\tb"}, "a\tb", {"a", "b"}},
      {{"say \"hi\""}, "say \"hi\"", {"say", "hi"}},
      {{"\xe6\x97\xa5 \xe6\x9c\xac"},
       "\"\xe6\x97\xa5 \xe6\x9c\xac\"",
       {"\xe6\x97\xa5 \xe6\x9c\xac"}},
  };
  for (const ArgvCase &c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<char *> argv = {const_cast<char *>("ovak")};
    for (const std::string &a : c.argv) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    char *text = CommandTextFromArguments(static_cast<int>(argv.size() - 1), argv.data());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), c.text);
    ArgList args = SplitCommandLine(text);
    std::vector<std::string> elements(args.elements, args.elements + args.count);
    EXPECT_EQ(elements, c.elements);
    FreeArgList(args.elements, args.count);
    free(text);
  }
}

}  // namespace
