/*
 * Runs a table of file names through WriteFormatFor and compares the libarchive format and filter
 * codes that come back. A row whose format is 0 expects a null result instead of a pair of codes.
 */
#include "depak/engine/formats/write_format.h"

#include <archive.h>
#include <gtest/gtest.h>

namespace {

struct FormatCase {
  const char *name;
  int format;  // 0: none can be written
  int filter;
};

TEST(WriteFormatTest, TheSuffixChoosesTheFormatWithoutRegardToCase) {
  const int pax = ARCHIVE_FORMAT_TAR_PAX_RESTRICTED;
  const FormatCase cases[] = {
      {"a.zip", ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE},
      {"A.ZIP", ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE},
      {"a.7z", ARCHIVE_FORMAT_7ZIP, ARCHIVE_FILTER_NONE},
      {"a.tar", pax, ARCHIVE_FILTER_NONE},
      {"a.tar.gz", pax, ARCHIVE_FILTER_GZIP},
      {"a.tgz", pax, ARCHIVE_FILTER_GZIP},
      {"a.tar.bz2", pax, ARCHIVE_FILTER_BZIP2},
      {"a.tbz2", pax, ARCHIVE_FILTER_BZIP2},
      {"a.tar.xz", pax, ARCHIVE_FILTER_XZ},
      {"a.txz", pax, ARCHIVE_FILTER_XZ},
      {"a.tar.zst", pax, ARCHIVE_FILTER_ZSTD},
      {"a.tzst", pax, ARCHIVE_FILTER_ZSTD},
      {"dir/x.Tar.Gz", pax, ARCHIVE_FILTER_GZIP},
      {".zip", 0, 0},  // a suffix alone is no name
      {"a.gz", 0, 0},
      {"a.rar", 0, 0},
      {"a.zip.bak", 0, 0},
      {"zip", 0, 0},
  };
  for (const FormatCase &c : cases) {
    SCOPED_TRACE(c.name);
    const WriteFormat *format = WriteFormatFor(c.name);
    // Such a name must give null, so the filter column of these rows is not compared.
    if (c.format == 0) {
      EXPECT_EQ(nullptr, format);
      continue;
    }
    // Asserted, not just expected, because the next lines read through the pointer; a null ends
    // the test here and leaves the later rows untried.
    ASSERT_NE(nullptr, format);
    EXPECT_EQ(c.format, format->format);
    EXPECT_EQ(c.filter, format->filter);
  }
}

}  // namespace
