/*
 * Checks that names and report lines come out with their control bytes escaped and other bytes
 * untouched.
 */
#include "depak/engine/report/report.h"

#include <gtest/gtest.h>

namespace {

TEST(EscapedNameTest, EveryByteThatCouldBreakALineIsEscaped) {
  const struct {
    std::string name;
    const char *shown;
  } cases[] = {
      {"plain name.txt", "plain name.txt"},
      {"a\nb", "a\\nb"},
      {"a\rb\tc", "a\\rb\\tc"},
      {"a\\b", "a\\\\b"},
      {"\x1b[31m", "\\x1B[31m"},
      {std::string("a\x01\x1f\x7f", 4), "a\\x01\\x1F\\x7F"},
      {"\xe3\x83\x87\xff", "\xe3\x83\x87\xff"},  // UTF-8 and other high bytes stay
      {"", ""},
  };
  for (const auto &c : cases) {
    // Names the failing case by its expected text.
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(c.shown, EscapedName(c.name));
  }
}

TEST(ReportTest, ALineNeverHoldsAControlByteWhateverItWasGiven) {
  char text[256];
  // Leaves one byte for the NUL that Finish writes after the text.
  Report report(text, sizeof text - 1);
  report.Line(std::string("own text with a name a\nb"));
  report.Line("cannot read file", "x\ny", "detail\r");
  report.Finish();
  // The same line feed shows as \x0A in plain text, which only OneLine sees, and as \n in a name,
  // which EscapedName handles first.
  EXPECT_STREQ("own text with a name a\\x0Ab\ncannot read file: x\\ny (detail\\r)\n", text);
}

}  // namespace
