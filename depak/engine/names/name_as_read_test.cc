#include "depak/engine/names/name_as_read.h"

#include <gtest/gtest.h>

#include "depak/engine/system/code_page.h"

namespace {

TEST(NameAsReadTest, Utf8FirstThenTheCodePageThenEscapes) {
  const struct {
    std::string stored;
    bool backslashSeparates;
    NameReading reading;
    std::string name;
  } cases[] = {
      {"plain/a.txt", false, NameReading::kUtf8, "plain/a.txt"},
      // Valid UTF-8 is never taken for code page 932, although it could be read so.
      {"日本.txt", false, NameReading::kUtf8, "日本.txt"},
      {"\x8e\x91\x97\xbf\\\x8c\xc3\x82\xa2.txt", true, NameReading::kCodePage, "資料/古い.txt"},
      {"\x8e\x91\x97\xbf\\\x8c\xc3\x82\xa2.txt", false, NameReading::kCodePage, "資料\\古い.txt"},
      // 表 is 0x95 0x5C: its second byte is no separator.
      {"\x93\xfa\x96\x7b\\\x95\x5c.bin", true, NameReading::kCodePage, "日本/表.bin"},
      {"dir\\sub\\a.txt", true, NameReading::kUtf8, "dir/sub/a.txt"},
      {"bad\xff\xfe.txt", false, NameReading::kEscaped, "bad%FF%FE.txt"},
      {"d\\bad\xff", true, NameReading::kEscaped, "d/bad%FF"},
      {"100%.txt", false, NameReading::kUtf8, "100%.txt"},
  };
  CodePageText codePage;
  ASSERT_TRUE(codePage.Open(932));
  for (const auto &row : cases) {
    SCOPED_TRACE(row.name);
    std::string name;
    EXPECT_EQ(row.reading, ReadStoredName(row.stored, &codePage, row.backslashSeparates, &name));
    EXPECT_EQ(row.name, name);
  }
}

}  // namespace
