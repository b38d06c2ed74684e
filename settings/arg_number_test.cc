/*
 * Feeds a table of texts to ParseArgNumber and compares each result.
 */
#include "settings/arg_number.h"

#include <gtest/gtest.h>

namespace {

struct NumberCase {
  const char *text;
  int16_t value;
};

TEST(ParseArgNumberTest, ReducesTheWrittenNumberModulo65536) {
  // Twenty nines are 10^20 - 1, and 65536 divides 10^20, so the low 16 bits are 65535, which reads
  // as -1.
  const NumberCase cases[] = {
      {"12", 12},
      {"+7", 7},
      {" -3", -3},
      {"\t\n\v\f\r 9", 9},
      {"32767", 32767},
      {"32768", -32768},
      {"-32768", -32768},
      {"-32769", 32767},
      {"65535", -1},
      {"65536", 0},
      {"65537", 1},
      {"70000", 4464},
      {"-70000", -4464},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"- 5", 0},
      {"--5", 0},
      {"+", 0},
      {"-", 0},
      {"007", 7},
      {"4294967297", 1},
      {"99999999999999999999", -1},
  };
  for (const NumberCase &c : cases) {
    // Names the failing text, since all rows share one expectation.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseArgNumber(c.text), c.value);
  }
}

}  // namespace
