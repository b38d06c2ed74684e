// DePakCheckArchive through ovak: exit status 1 for a readable archive.
#include <gtest/gtest.h>

#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"
#include "tests/depak/wild_fixtures.h"

namespace {

class ArchiveCheckTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_.Join("data.bin"), MixedBytes(256 * 1024, 11));
    ASSERT_EQ(0, RunDePak(dir_, {"a", "-m0", "stored.zip", "data.bin"}).exitStatus);
    ASSERT_EQ(0, RunDePak(dir_, {"a", "packed.tar.gz", "data.bin"}).exitStatus);
    std::string bytes;
    ASSERT_TRUE(ReadFile(dir_.Join("stored.zip"), &bytes));
    // Stored data is the file's own bytes: changing some breaks only the CRC.
    bytes.replace(bytes.size() / 2, 4, "XXXX");
    WriteFile(dir_.Join("bad-data.zip"), bytes);
    ASSERT_TRUE(ReadFile(dir_.Join("packed.tar.gz"), &bytes));
    WriteFile(dir_.Join("cut.tar.gz"), bytes.substr(0, bytes.size() / 2));
    WriteFile(dir_.Join("text.txt"), "not an archive\n");
    WriteFile(dir_.Join("empty.zip"), "");
    WriteWildArchives(dir_.path());
  }

  ScopedTempDir dir_;
};

TEST_F(ArchiveCheckTest, QuickModeReadsHeadersAndFullModeReadsData) {
  struct Row {
    const char *archive;
    int quick;
    int full;
  };
  const Row rows[] = {
      {"stored.zip", 1, 1},
      {"packed.tar.gz", 1, 1},
      {"bad-data.zip", 1, 0},
      {"cut.tar.gz", 0, 0},
      {"text.txt", 0, 0},
      {"empty.zip", 0, 0},
      {"missing.zip", 0, 0},
      // A folder's entry has no data to verify; a header that cannot be read
      // makes the archive unreadable; warnings and refused names do not.
      {"folder.rar", 1, 1},
      {"unreadable-first.zip", 1, 0},
      {"broken-link.lzh", 0, 0},
      {"damaged-header.tar", 1, 1},
      {"empty-name.tar", 1, 1},
      {"undecodable.tar", 1, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.archive);
    EXPECT_EQ(row.quick, RunCheckArchive(dir_, row.archive, "0"));
    EXPECT_EQ(row.full, RunCheckArchive(dir_, row.archive, "1"));
  }
}

TEST_F(ArchiveCheckTest, AnyOtherModeIsTheQuickOne) {
  EXPECT_EQ(1, RunCheckArchive(dir_, "bad-data.zip", "7"));
  EXPECT_EQ(1, RunCheckArchive(dir_, "bad-data.zip", "-1"));
  EXPECT_EQ(0, RunCheckArchive(dir_, "cut.tar.gz", "7"));
}

}  // namespace
