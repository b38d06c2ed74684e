/*
 * Runs one table of names through CleanEntryName, then puts the cleaned result to the other three
 * functions. The expected values in the last three columns therefore describe the cleaned name,
 * not the one in the first column.
 */
#include "depak/engine/names/entry_name.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  const char *name;
  const char *clean;
  bool absolute;
  bool dotDot;
  const char *last;
};

TEST(EntryNameTest, CleaningAndTheChecksOnOneTable) {
  const NameCase cases[] = {
      {"a/b/c", "a/b/c", false, false, "c"},
      {"./a//b/./c/", "a/b/c", false, false, "c"},
      {"/etc/passwd", "/etc/passwd", true, false, "passwd"},
      {"//etc", "/etc", true, false, "etc"},
      {"a/../b", "a/../b", false, true, "b"},
      {"..", "..", false, true, ".."},
      {"...", "...", false, false, "..."},
      {"a/..b/c..", "a/..b/c..", false, false, "c.."},
      {"./", "", false, false, ""},
      {"", "", false, false, ""},
      {"dir/", "dir", false, false, "dir"},
      {"a\\..\\b", "a\\..\\b", false, false, "a\\..\\b"},  // a backslash is no separator
  };
  for (const NameCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::string clean = CleanEntryName(c.name);
    EXPECT_EQ(c.clean, clean);
    EXPECT_EQ(c.absolute, IsAbsoluteName(clean));
    EXPECT_EQ(c.dotDot, HasDotDotComponent(clean));
    // LastComponent of "dir/" itself would be empty; cleaned to "dir" first, it gives "dir".
    EXPECT_EQ(c.last, LastComponent(clean));
  }
}

}  // namespace
