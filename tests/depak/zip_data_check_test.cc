// The check of every entry's data (t, and the full check of
// DePakCheckArchive) on zips, in the test's own process: with threads, the
// entries found whole ahead of libarchive are passed over, and every report
// and result is the one that libarchive's reading alone gives, for zips
// damaged in each way that matters and for random single-byte damage.
#include <archive_entry.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "depak/engine/reading/archive_input.h"
#include "depak/engine/command.h"
#include "depak/engine/reading/data_check.h"
#include "depak/engine/names/name_filter.h"
#include "depak/engine/report/outcome.h"
#include "depak/engine/report/report.h"
#include "depak/engine/reading/zip_data_precheck.h"
#include "depak/engine/reading/zip_parallel_check.h"
#include "depak/result_codes.h"
#include "tests/depak/archive_fixtures.h"
#include "tests/depak/zip_damages.h"
#include "tests/depak/zip_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

struct Checked {
  std::string report;
  int16_t result;
  uint64_t entries;
  bool operator==(const Checked &other) const {
    return report == other.report && result == other.result && entries == other.entries;
  }
};

std::ostream &operator<<(std::ostream &out, const Checked &checked) {
  return out << "result " << checked.result << ", " << checked.entries << " entries:\n"
             << checked.report;
}

// What CheckEveryEntrysData reports on the archive at path with threads.
Checked Check(const std::string &path, int threads, const std::vector<CommandName> &names = {}) {
  std::vector<char> buffer(65536);
  Report report(buffer.data(), buffer.size() - 1);
  Outcome outcome;
  ArchiveInput input;
  uint64_t entries = 0;
  if (input.Open(path, 932, &report, &outcome)) {
    NameFilter filter(names);
    entries = CheckEveryEntrysData(&input, names.empty() ? nullptr : &filter, threads, &report,
                                   &outcome, nullptr);
  }
  report.Finish();
  return {buffer.data(), outcome.result(), entries};
}

// For each entry that libarchive yields, whether the threads found it whole.
std::vector<bool> FoundWhole(const std::string &path, int threads) {
  Report silent(nullptr, 0);
  Outcome outcome;
  ArchiveInput input;
  std::vector<bool> found;
  EXPECT_TRUE(input.Open(path, 932, &silent, &outcome));
  ZipDataPrecheck precheck(input, threads);
  while (archive_entry *entry = input.Next(&silent, &outcome)) {
    found.push_back(precheck.FoundWhole(entry, true));
    std::string problem;
    if (found.back())
      input.SkipData(nullptr, &problem);
    else
      input.ReadData(DataSink(), nullptr, &problem);
  }
  return found;
}

class ZipDataCheckTest : public testing::Test {
 protected:
  void SetUp() override { good_ = BuildZip(SampleZipEntries(), &layout_); }

  std::string Write(const std::string &name, const std::string &bytes) {
    WriteFile(dir_.Join(name), bytes);
    return dir_.Join(name);
  }

  ScopedTempDir dir_;
  std::string good_;
  std::vector<ZipFixtureLayout> layout_;
};

TEST_F(ZipDataCheckTest, AWholeZipIsFoundWholeAheadAndReportsNoErrorsEitherWay) {
  std::string path = Write("good.zip", good_);
  // The folder has no data: libarchive's path, as before.
  EXPECT_EQ((std::vector<bool>{false, true, true, true, true, true}), FoundWhole(path, 4));
  EXPECT_EQ((std::vector<bool>(6, false)), FoundWhole(path, 1));
  Checked alone = Check(path, 1);
  EXPECT_EQ(0, alone.result) << alone;
  EXPECT_EQ(6u, alone.entries);
  EXPECT_EQ(alone, Check(path, 4));
  EXPECT_EQ(alone, Check(path, 0));
}

// Damage in one entry leaves that entry to libarchive, and only that one
// while the entries still match their records.
TEST_F(ZipDataCheckTest, OnlyTheDamagedEntryIsLeftToLibarchive) {
  std::string bytes = good_;
  bytes[layout_[kB].data + 100] ^= 0x55;
  EXPECT_EQ((std::vector<bool>{false, true, false, true, true, true}),
            FoundWhole(Write("b.zip", bytes), 4));
  // A resource fork's record that libarchive may fold away, before the others.
  std::vector<ZipFixtureEntry> entries = SampleZipEntries();
  entries.insert(entries.begin() + kB, Entry("__MACOSX/docs/._a.txt", MixedBytes(300, 1), 8));
  std::vector<bool> found = FoundWhole(Write("mac.zip", BuildZip(entries)), 4);
  ASSERT_GE(found.size(), 6u);
  EXPECT_TRUE(found.back()) << "the entries after the resource fork were not matched";
}

TEST_F(ZipDataCheckTest, ThreadsReportEachDamageAsLibarchiveAloneDoes) {
  for (const ZipDamage &c : ZipDamages()) {
    SCOPED_TRACE(c.what);
    std::string bytes = good_;
    c.damage(&bytes, layout_);
    std::string path = Write("damaged.zip", bytes);
    Checked alone = Check(path, 1);
    if (c.result != 0) {
      EXPECT_EQ(c.result, alone.result) << alone;
    }
    EXPECT_EQ(alone, Check(path, 4));
  }
}

// Bytes after the end of the deflate stream, within the compressed size:
// libarchive counts them against the entry, so the threads must too.
TEST_F(ZipDataCheckTest, BytesAfterTheDeflateStreamAreLeftToLibarchive) {
  std::vector<ZipFixtureEntry> entries = SampleZipEntries();
  entries[kA].trailing = "junk";
  std::string path = Write("trailing.zip", BuildZip(entries));
  EXPECT_FALSE(FoundWhole(path, 4)[kA]);
  EXPECT_EQ(Check(path, 1), Check(path, 4));
}

// An entry the patterns leave out is neither read nor reported, damaged or not.
TEST_F(ZipDataCheckTest, ADamagedEntryThatIsNotSelectedChangesNothing) {
  std::string bytes = good_;
  bytes[layout_[kA].data + 10] ^= 0x55;
  std::string path = Write("filtered.zip", bytes);
  for (const std::vector<CommandName> &names :
       {std::vector<CommandName>{{"docs/d.txt", false}}, {{"docs/[ab]*", false}}}) {
    SCOPED_TRACE(names[0].text);
    Checked alone = Check(path, 1, names);
    EXPECT_EQ(alone, Check(path, 4, names));
  }
  EXPECT_EQ(0, Check(path, 4, {{"docs/d.txt", false}}).result);
}

TEST_F(ZipDataCheckTest, RandomSingleByteDamageIsReportedAsLibarchiveAloneDoes) {
  std::vector<ZipFixtureEntry> entries = SampleZipEntries();
  for (ZipFixtureEntry &entry : entries) entry.data = entry.data.substr(0, 300);
  std::vector<ZipFixtureLayout> layout;
  const std::string small = BuildZip(entries, &layout);
  std::mt19937 random(20261220);
  int damaged = 0;
  for (int i = 0; i < 400; ++i) {
    std::string bytes = small;
    size_t at = random() % bytes.size();
    bytes[at] = static_cast<char>(bytes[at] ^ (1 + random() % 255));
    SCOPED_TRACE("byte " + std::to_string(at) + " of " + std::to_string(bytes.size()));
    std::string path = Write("mutated.zip", bytes);
    Checked alone = Check(path, 1);
    damaged += alone.result != 0;
    EXPECT_EQ(alone, Check(path, 4));
  }
  // Most bytes are data or fields that libarchive checks.
  EXPECT_GT(damaged, 100);
}

// The data that jobs keep for an extraction: each job's own bytes, and no
// job begun past what the bound allows from the one waited for.
TEST_F(ZipDataCheckTest, KeptDataIsTheEntrysAndStaysWithinItsBound) {
  std::vector<ZipFixtureEntry> entries;
  for (int i = 0; i < 40; ++i)
    entries.push_back(Entry("f" + std::to_string(i), MixedBytes(10000, i), i % 2 * 8));
  std::vector<ZipFixtureLayout> layout;
  std::string path = Write("kept.zip", BuildZip(entries, &layout));
  std::vector<ZipCheckJob> jobs;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string &data = entries[i].data;
    ZipCheckJob job = {};
    job.method = entries[i].method;
    job.dataStart = layout[i].data;
    job.compressedSize = static_cast<uint32_t>(layout[i].compressedSize);
    job.crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef *>(data.data()), static_cast<uInt>(data.size())));
    job.size = static_cast<uint32_t>(data.size());
    job.wholeStream = true;
    job.keepData = true;
    jobs.push_back(job);
  }
  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  struct BoundCase {
    ZipKeptBound bound;
    size_t ahead;  // jobs that may be begun while the first is waited for
  };
  // Room for two entries' data at a time; or room in bytes, but for three jobs.
  for (const BoundCase &c : {BoundCase{{25000, 40}, 2}, BoundCase{{1 << 20, 3}, 3}}) {
    SCOPED_TRACE("at most " + std::to_string(c.ahead) + " ahead");
    std::vector<ZipCheckJob> these = jobs;
    {
      ZipParallelCheck check(fd, &these, 4, nullptr, c.bound);
      check.WaitFor(0);
      for (size_t i = c.ahead; i < these.size(); ++i) {
        EXPECT_FALSE(these[i].passed) << "job " << i << " was begun past the bound";
        EXPECT_TRUE(these[i].data.empty()) << i;
      }
      for (size_t i = 0; i < these.size(); ++i) {
        SCOPED_TRACE("job " + std::to_string(i));
        if (i % 5 == 4) {
          check.Drop(i);
          continue;
        }
        check.WaitFor(i);
        EXPECT_TRUE(these[i].passed) << these[i].why;
        EXPECT_TRUE(these[i].data == entries[i].data);
        std::string().swap(these[i].data);
      }
      check.Wait();
    }
    for (size_t i = 4; i < these.size(); i += 5) EXPECT_TRUE(these[i].data.empty()) << i;
  }
  close(fd);
}

}  // namespace
