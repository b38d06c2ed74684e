/*
 * Checks selection, exclusion and the report of unused patterns. The first test puts each table
 * row through a filter twice, once as a pattern and once as an exclusion; the other two depend on
 * the marks that earlier Matches calls leave for ReportUnused.
 */
#include "depak/engine/names/name_filter.h"

#include <gtest/gtest.h>

#include "depak/engine/report/report.h"

namespace {

struct FilterCase {
  CommandName pattern;
  const char *name;
  bool matches;
};

TEST(NameFilterTest, WildcardsFoldersAndExactListNames) {
  const FilterCase cases[] = {
      {{"*.txt", false}, "a.txt", true},
      {{"*.txt", false}, "docs/a.txt", true},  // '*' crosses '/'
      {{"*.txt", false}, "a.txt.gz", false},
      {{"docs", false}, "docs/deep/a", true},  // a folder selects what is under it
      {{"docs", false}, "docsx/a", false},
      {{"do?s", false}, "docs/a", true},
      {{"./docs/", false}, "docs/a", true},  // the pattern is cleaned as names are
      {{"[ab].md", false}, "b.md", true},
      {{"*.txt", true}, "a.txt", false},  // a listed name has no wildcards
      {{"*.txt", true}, "*.txt", true},
      {{"docs", true}, "docs/a", true},
      {{"docs", true}, "docsx", false},
  };
  for (const FilterCase &c : cases) {
    SCOPED_TRACE(std::string(c.pattern.text) + (c.pattern.exact ? " (listed) " : " ") + c.name);
    NameFilter filter({c.pattern});
    EXPECT_EQ(c.matches, filter.Matches(c.name));
    // As -x, the same pattern leaves out exactly what it would select.
    NameFilter leaving({}, {c.pattern});
    EXPECT_EQ(c.matches, leaving.LeavesOut(c.name));
    // With no patterns each name is selected unless an exclusion takes it, so the answer is the
    // reverse of the table's.
    EXPECT_EQ(!c.matches, leaving.Matches(c.name));
  }
}

TEST(NameFilterTest, ExclusionsAddUpAndTakeNothingFromWhatPatternsMatched) {
  // The second exclusion is a listed name, yet it still covers "src/gen/b.c", because exact names
  // also take what lies under them.
  NameFilter filter({{"src", false}}, {{"*.o", false}, {"src/gen", true}});
  EXPECT_TRUE(filter.Matches("src/a.c"));
  EXPECT_FALSE(filter.Matches("src/a.o"));
  EXPECT_FALSE(filter.Matches("src/gen/b.c"));
  // No exclusion is involved here: "src" simply does not match.
  EXPECT_FALSE(filter.Matches("doc/a.c"));
  char text[64];
  Report report(text, sizeof text - 1);
  EXPECT_TRUE(filter.ReportUnused(&report));  // "src" selected, even where left out
}

TEST(NameFilterTest, NoPatternsSelectEverythingAndUnusedOnesAreReported) {
  NameFilter all({});
  EXPECT_TRUE(all.Matches("anything"));

  // "apple" uses up "a*", which leaves the second pattern as the one to report.
  NameFilter some({{"a*", false}, {"b\nc", false}});
  EXPECT_TRUE(some.Matches("apple"));
  char text[256];
  Report report(text, sizeof text - 1);
  EXPECT_FALSE(some.ReportUnused(&report));
  report.Finish();
  // The line feed inside the pattern comes out as a backslash and an n, so one pattern stays on
  // one line of the report.
  EXPECT_STREQ("no entry matches: b\\nc\n", text);
}

}  // namespace
