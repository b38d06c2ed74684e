// t and the full check of DePakCheckArchive on zips through ovak: with
// threads (the default, or -mt4) the report and the result are those of
// -mt1, where libarchive alone reads every entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "depak/result_codes.h"
#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"
#include "tests/depak/zip_fixture.h"

namespace {

// Entries 1, 5 and 9 are stored and the rest deflated, while 2, 5, 8 and 11 have a descriptor, so
// f5 is stored with a descriptor as well. The damage in SetUp picks its entries by these
// remainders.
std::vector<ZipFixtureEntry> Entries() {
  std::vector<ZipFixtureEntry> entries;
  for (int i = 0; i < 12; ++i) {
    ZipFixtureEntry entry;
    entry.name = "tree/f" + std::to_string(i) + ".txt";
    entry.data = MixedBytes(20000 + 997 * i, static_cast<unsigned>(i)) + std::string(5000, 'x');
    entry.method = i % 4 == 1 ? 0 : 8;
    entry.descriptor = i % 3 == 2;
    entries.push_back(entry);
  }
  return entries;
}

class ZipCheckThreadsTest : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<ZipFixtureLayout> layout;
    std::string good = BuildZip(Entries(), &layout);
    WriteFile(dir_.Join("good.zip"), good);
    std::string bytes = good;
    // f3 is deflated, so this changes a byte in the middle of its compressed stream.
    bytes[layout[3].data + layout[3].compressedSize / 2] ^= 0x55;
    // f9 has no descriptor, so its local header holds a real CRC. Flipping the same bit in both
    // records keeps them in agreement, and only reading the data shows the mismatch.
    bytes[layout[9].central + kCentralCrc] ^= 1;
    bytes[layout[9].local + kLocalCrc] ^= 1;
    WriteFile(dir_.Join("damaged.zip"), bytes);
    bytes = good;
    // Only the local header now says stored; the central record still says deflated.
    SetZipField(&bytes, layout[6].local + kLocalMethod, 2, 0);
    WriteFile(dir_.Join("inconsistent.zip"), bytes);
    // bytes still holds the changed method of f6, so cut.zip has that fault too. The cut falls 100
    // bytes into f7's data and takes the later entries and the central directory with it.
    bytes.resize(layout[7].data + 100);
    WriteFile(dir_.Join("cut.zip"), bytes);
  }

  ScopedTempDir dir_;
};

TEST_F(ZipCheckThreadsTest, TestWithThreadsReportsWhatOneThreadDoes) {
  for (const char *archive : {"good.zip", "damaged.zip", "inconsistent.zip", "cut.zip"}) {
    SCOPED_TRACE(archive);
    DePakResult alone = RunDePak(dir_, {"t", "-mt1", archive});
    for (std::vector<std::string> args :
         {std::vector<std::string>{"t", archive}, std::vector<std::string>{"t", "-mt4", archive}}) {
      DePakResult threaded = RunDePak(dir_, args);
      EXPECT_EQ(alone.exitStatus, threaded.exitStatus) << threaded.report;
      EXPECT_EQ(alone.report, threaded.report);
    }
    // Equal reports alone would also pass if both runs failed alike, so the expected outcome is
    // pinned here.
    if (std::string(archive) == "good.zip") {
      EXPECT_EQ(0, alone.exitStatus) << alone.report;
      EXPECT_TRUE(HasLine(alone.report, "tested 12 entries: no errors")) << alone.report;
    } else {
      EXPECT_NE(0, alone.exitStatus) << alone.report;
    }
  }
  DePakResult damaged = RunDePak(dir_, {"t", "damaged.zip"});
  EXPECT_NE(std::string::npos, damaged.report.find("damaged entry: tree/f3.txt ("))
      << damaged.report;
  EXPECT_NE(std::string::npos, damaged.report.find("damaged entry: tree/f9.txt (ZIP bad CRC"))
      << damaged.report;
}

TEST_F(ZipCheckThreadsTest, TheFullCheckWithThreadsGivesTheAnswersItGave) {
  const struct {
    const char *archive;
    int quick;
    int full;
  } rows[] = {{"good.zip", 1, 1}, {"damaged.zip", 1, 0}, {"inconsistent.zip", 1, 0}};
  // The quick answer is 1 for the two faulty zips as well; only the full check turns it to 0.
  for (const auto &row : rows) {
    SCOPED_TRACE(row.archive);
    EXPECT_EQ(row.quick, RunCheckArchive(dir_, row.archive, "0"));
    EXPECT_EQ(row.full, RunCheckArchive(dir_, row.archive, "1"));
  }
}

}  // namespace
