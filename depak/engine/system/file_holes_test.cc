// FileDataRanges' contract on every system: ranges in order, apart, within
// the file, and every byte that is not zero inside one of them.
#include "depak/engine/system/file_holes.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "depak/engine/system/file_io.h"

namespace {

TEST(FileHolesTest, EveryByteOfDataLiesInARange) {
  FILE *file = tmpfile();
  ASSERT_NE(nullptr, file) << "no temporary file: errno " << errno;
  int fd = fileno(file);
  // Data at the start, after a gap of 4 MiB, and a gap at the end.
  const uint64_t size = 12u << 20;
  const std::string data(5000, 'd');
  ASSERT_EQ(static_cast<ssize_t>(data.size()), WriteFileAt(fd, data.data(), data.size(), 0));
  ASSERT_EQ(static_cast<ssize_t>(data.size()), WriteFileAt(fd, data.data(), data.size(), 4u << 20));
  ASSERT_EQ(0, ResizeFile(fd, size));
  std::vector<DataRange> ranges;
  ASSERT_EQ(0, FileDataRanges(fd, size, &ranges));
  ASSERT_FALSE(ranges.empty());
  uint64_t at = 0;
  for (const DataRange &range : ranges) {
    EXPECT_GE(range.offset, at);
    EXPECT_GT(range.length, 0u);
    at = range.offset + range.length;
    EXPECT_LE(at, size);
  }
  for (uint64_t offset : {static_cast<uint64_t>(0), static_cast<uint64_t>(4u << 20)}) {
    bool covered = false;
    for (const DataRange &range : ranges)
      covered = covered ||
                (range.offset <= offset && offset + data.size() <= range.offset + range.length);
    EXPECT_TRUE(covered) << offset;
  }
  fclose(file);
}

}  // namespace
