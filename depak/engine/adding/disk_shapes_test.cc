// The check that keeps a sparse entry true to the file: bytes read where a
// hole was must still be zeros, in any cut of the reads.
#include "depak/engine/adding/disk_shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(ZerosInHolesTest, DataOnlyWhereTheRangesSayInAnyCutOfTheReads) {
  // Data at 4 to 8 and 12 to 14 of 20 bytes; holes before, between and after.
  const std::vector<DataRange> ranges = {{4, 4}, {12, 2}};
  std::string file(20, '\0');
  file.replace(4, 4, "dddd");
  file.replace(12, 2, "dd");
  struct Row {
    const char *what;
    size_t at;  // a byte written since the ranges were asked; npos: none
  };
  const Row rows[] = {{"as asked", std::string::npos}, {"into the first hole", 0},
                      {"into the middle hole", 10},    {"into the last hole", 19},
                      {"at a hole's first byte", 8},   {"at a hole's last byte", 3}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    std::string read = file;
    if (row.at != std::string::npos) read[row.at] = 'x';
    for (size_t block : {1u, 3u, 7u, 20u}) {
      bool whole = true;
      for (size_t offset = 0; offset < read.size(); offset += block)
        whole = whole && ZerosInHoles(ranges, offset, read.data() + offset,
                                      std::min(block, read.size() - offset));
      EXPECT_EQ(row.at == std::string::npos, whole) << "blocks of " << block;
    }
  }
  // No ranges: not a sparse entry, nothing to check.
  EXPECT_TRUE(ZerosInHoles({}, 0, "xyz", 3));
}

}  // namespace
