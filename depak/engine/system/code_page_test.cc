// Both halves convert the same code pages alike and refuse what a code page
// cannot hold, rather than put a default character in its place.
#include "depak/engine/system/code_page.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePageTest, LegacyTextBecomesUtf8AndWhatTheCodePageLacksFails) {
  const struct {
    unsigned codePage;
    std::string bytes;
    bool converts;
    std::string utf8;
  } cases[] = {
      {932, "\x8e\x91\x97\xbf", true, "資料"},
      {932, "\x95\x5c", true, "表"},  // the second byte is a backslash's
      {932, "abc", true, "abc"},
      {932, "\xff", false, ""},
      {932, "\x82", false, ""},  // a lead byte cut off
      {437, "CAF\x90", true, "CAFÉ"},
      {850, "\x90", true, "É"},
      {1252, "caf\xe9", true, "café"},
      {936, "\xd6\xd0\xce\xc4", true, "中文"},
      {949, "\xc7\xd1", true, "한"},
      {950, "\xa4\xa4", true, "中"},
      {65001, "\xe6\x97\xa5", true, "日"},
      {65001, "\xff", false, ""},
  };
  for (const auto &row : cases) {
    SCOPED_TRACE(std::to_string(row.codePage) + " " + row.utf8);
    CodePageText text;
    ASSERT_TRUE(text.Open(row.codePage));
    EXPECT_EQ(row.codePage, text.codePage());
    std::string utf8 = "left over";
    EXPECT_EQ(row.converts, text.ToUtf8(row.bytes, &utf8));
    EXPECT_EQ(row.utf8, utf8);
  }
}

TEST(CodePageTest, NumbersThatNameNoCodePageDoNotOpen) {
  for (unsigned codePage : {0u, 1u, 99999u, 65536u}) {
    CodePageText text;
    EXPECT_FALSE(text.Open(codePage)) << codePage;
    std::string utf8;
    EXPECT_FALSE(text.ToUtf8("abc", &utf8));
  }
  CodePageText fallback;
  EXPECT_TRUE(fallback.Open(DefaultNameCodePage()));
}

// A chosen code page, or its fallback where the system lacks it, converts
// the first text that needs one and every text after it.
TEST(CodePageTest, AChosenCodePageOrItsFallbackConvertsLikeAnOpenedOne) {
  const struct {
    unsigned chosen, fallback, used;
  } cases[] = {{1252, 932, 1252}, {99999, 932, 932}, {0, 1252, 1252}, {99999, 0, 0}};
  for (const auto &row : cases) {
    SCOPED_TRACE(std::to_string(row.chosen) + " or " + std::to_string(row.fallback));
    CodePageText text;
    text.Choose(row.chosen, row.fallback);
    std::string utf8;
    for (const char *bytes : {"caf\xe9", "\x95\x5c"}) {
      CodePageText opened;
      std::string expected;
      bool converts = opened.Open(row.used) && opened.ToUtf8(bytes, &expected);
      EXPECT_EQ(converts, text.ToUtf8(bytes, &utf8)) << bytes;
      EXPECT_EQ(expected, utf8) << bytes;
      EXPECT_EQ(row.used, text.codePage());
    }
  }
}

}  // namespace
