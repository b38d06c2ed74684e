/*
 * Passes a table of names, chosen by platform, through KeepCallerName and then NameRootLength, so
 * root lengths count bytes of the converted text.
 */
#include "depak/engine/system/caller_names.h"

#include <gtest/gtest.h>

TEST(CallerNamesTest, RootsEndWhereTheSystemSaysAndBackslashesSeparateOnlyOnWindows) {
  struct Case {
    const char *given;
    const char *kept;  // after KeepCallerName
    size_t root;       // NameRootLength of the kept name
  };
#ifdef _WIN32
  // The root of //server/share/x is 2 + 6 + 1 + 5 + 1 = 15 bytes, its closing slash included;
  // without a share only the two leading slashes count.
  const Case cases[] = {
      {"data\\a.txt", "data/a.txt", 0},
      {"C:\\data\\a.txt", "C:/data/a.txt", 3},
      {"c:a.txt", "c:a.txt", 2},
      {"\\\\server\\share\\x", "//server/share/x", 15},
      {"\\top\\a", "/top/a", 1},
      {"a:b", "a:b", 2},
      {"plain", "plain", 0},
      {"//server", "//server", 2},
  };
#else
  const Case cases[] = {
      {"data\\a.txt", "data\\a.txt", 0},
      {"/data/a.txt", "/data/a.txt", 1},
      {"//two", "//two", 2},
      {"C:/data", "C:/data", 0},
      {"plain", "plain", 0},
  };
#endif
  for (const Case &c : cases) {
    SCOPED_TRACE(c.given);
    std::string name = c.given;
    KeepCallerName(&name);
    EXPECT_EQ(name, c.kept);
    EXPECT_EQ(NameRootLength(name), c.root);
  }
}
