// The shell's wildcards read alike on every system: fnmatch on Linux, the
// engine's own matcher on Windows, both under the engine's character set.
#include "depak/engine/system/shell_pattern.h"

#include <gtest/gtest.h>

#include "depak/engine/system/thread_locale.h"

namespace {

TEST(ShellPatternTest, WildcardsSetsAndEscapesMatchAsTheShellsDo) {
  const struct {
    const char *pattern;
    const char *name;
    bool matches;
  } cases[] = {
      {"a.txt", "a.txt", true},
      {"a.txt", "a.txt.gz", false},
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"*", "docs/deep/a", true},  // '*' crosses '/'
      {"*.txt", "docs/a.txt", true},
      {"*.txt", "a.txt.gz", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"**x", "abx", true},
      {"?", "", false},
      {"d?cs", "docs", true},
      {"d?cs", "d/cs", true},
      {".*", ".hidden", true},  // a leading dot is no different
      {"*", ".hidden", true},
      {"[ab].md", "b.md", true},
      {"[ab].md", "c.md", false},
      {"[!ab].md", "c.md", true},
      {"[^ab].md", "a.md", false},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[]a]", "]", true},   // ']' first is one of the set
      {"[a-]", "-", true},   // '-' last is itself
      {"[ab", "[ab", true},  // a set that never ends is the text '['
      {"[ab", "a", false},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"[\\]]", "]", true},
      {"a\\", "a\\", false},  // a '\' that ends the pattern matches nothing
      // One character is one UTF-8 sequence, of any length.
      {"caf?", "caf\xc3\xa9", true},
      {"caf???", "caf\xc3\xa9", false},
      {"?.txt", "\xe6\x97\xa5.txt", true},
      {"?", "\xf0\x9f\x93\xa6", true},
      {"[\xc3\xa0-\xc3\xbf]", "\xc3\xa9", true},
      {"[\xc3\xa0-\xc3\xbf]", "e", false},
      {"*\xe6\x9c\xac*", "\xe6\x97\xa5\xe6\x9c\xac/a", true},
  };
  ScopedThreadLocale text(ThreadCharset::kEngineText);
  for (const auto &c : cases)
    EXPECT_EQ(c.matches, ShellPatternMatches(c.pattern, c.name))
        << "pattern \"" << c.pattern << "\", name \"" << c.name << "\"";
}

}  // namespace
