// Extraction of a zip with threads, which inflate and check entries' data
// ahead of their turn, against libarchive's reading alone (-mt1): the same
// report, result and extracted tree for a whole zip, for each damage that
// matters, for random single-byte damage, for entries too large to hold,
// and with files already there (kept, or replaced with -y) and patterns.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "depak/result_codes.h"
#include "tests/depak/archive_fixtures.h"
#include "tests/depak/engine_harness.h"
#include "tests/depak/zip_damages.h"
#include "tests/depak/zip_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

struct Extracted {
  int16_t result;
  std::string report;
  FileTree tree;
  bool operator==(const Extracted &other) const {
    return result == other.result && report == other.report && tree == other.tree;
  }
};

std::ostream &operator<<(std::ostream &out, const Extracted &extracted) {
  out << "result " << extracted.result << ":\n" << extracted.report << "tree:";
  for (const auto &item : extracted.tree) out << " " << item.first;
  return out;
}

class ZipParallelExtractTest : public testing::Test {
 protected:
  // Extracts bytes as a zip into a folder of its own, which before holds
  // before (under out/), with threads and the switches and patterns in rest.
  Extracted Extract(const std::string &bytes, const char *threads, const std::string &rest = "",
                    const FileTree &before = {}) {
    std::string folder = dir_.Join(std::string("run") + std::to_string(runs_++));
    EXPECT_EQ(0, mkdir(folder.c_str(), 0755));
    WriteFile(folder + "/archive.zip", bytes);
    if (!before.empty()) {
      EXPECT_EQ(0, mkdir((folder + "/out").c_str(), 0755));
      MakeTree(folder + "/out", before);
    }
    EngineReply reply =
        RunEngine(folder, std::string("x ") + threads + " archive.zip -o out" + rest);
    return {reply.result, reply.report, ReadTree(folder + "/out")};
  }

  // The same outcome with one thread and with four.
  void ExpectTheSameBothWays(const std::string &bytes, const std::string &rest = "",
                             const FileTree &before = {}) {
    Extracted alone = Extract(bytes, "-mt1", rest, before);
    EXPECT_EQ(alone, Extract(bytes, "-mt4", rest, before));
  }

  ScopedTempDir dir_;
  int runs_ = 0;
};

TEST_F(ZipParallelExtractTest, AWholeZipGivesTheSameTreeAndReport) {
  std::vector<ZipFixtureEntry> entries = SampleZipEntries();
  // Many entries, one of a few MB, and one larger than a quarter of what
  // the threads may hold (32 MB under the usual bound), which libarchive reads.
  for (int i = 0; i < 150; ++i)
    entries.push_back(Entry("many/f" + std::to_string(i), MixedBytes(i * 97 % 5000, i), i % 2 * 8));
  entries.push_back(Entry("large/deflated.bin", MixedBytes(3 << 20, 11), 8));
  entries.push_back(Entry("large/stored.bin", MixedBytes((33 << 20) + 1, 12), 0));
  entries.push_back(Entry("last.txt", "after the large ones\n", 8));
  const std::string zip = BuildZip(entries);
  Extracted alone = Extract(zip, "-mt1");
  ASSERT_EQ(0, alone.result) << alone;
  FileTree expected = {{"many/", ""}, {"large/", ""}};
  for (const ZipFixtureEntry &entry : entries) expected[entry.name] = entry.data;
  EXPECT_TRUE(expected == alone.tree) << "the extracted tree is not the archive's";
  EXPECT_EQ(alone, Extract(zip, "-mt4"));
  EXPECT_EQ(alone, Extract(zip, ""));
}

TEST_F(ZipParallelExtractTest, EachDamageGivesWhatLibarchiveAloneGives) {
  std::vector<ZipFixtureLayout> layout;
  const std::string good = BuildZip(SampleZipEntries(), &layout);
  for (const ZipDamage &damage : ZipDamages()) {
    SCOPED_TRACE(damage.what);
    std::string bytes = good;
    damage.damage(&bytes, layout);
    ExpectTheSameBothWays(bytes);
  }
}

TEST_F(ZipParallelExtractTest, RandomSingleByteDamageGivesWhatLibarchiveAloneGives) {
  std::vector<ZipFixtureEntry> entries = SampleZipEntries();
  for (ZipFixtureEntry &entry : entries) entry.data = entry.data.substr(0, 300);
  const std::string small = BuildZip(entries);
  std::mt19937 random(20261221);
  for (int i = 0; i < 150; ++i) {
    std::string bytes = small;
    size_t at = random() % bytes.size();
    bytes[at] = static_cast<char>(bytes[at] ^ (1 + random() % 255));
    SCOPED_TRACE("byte " + std::to_string(at) + " of " + std::to_string(bytes.size()));
    ExpectTheSameBothWays(bytes);
  }
}

// What the user had is kept without -y and replaced with it; patterns pick
// entries, and those left out are not written, damaged or not.
TEST_F(ZipParallelExtractTest, KeptFilesOverwritingAndPatternsAreAsWithOneThread) {
  std::vector<ZipFixtureLayout> layout;
  std::string bytes = BuildZip(SampleZipEntries(), &layout);
  bytes[layout[kA].data + 10] ^= 0x55;
  const FileTree before = {{"docs/", ""}, {"docs/b.bin", "the user's\n"}};
  for (const char *rest : {"", " -y", " docs/d.txt", " docs/[bc]*", " -y docs/[ab]*"}) {
    SCOPED_TRACE(rest);
    ExpectTheSameBothWays(bytes, rest, before);
  }
}

}  // namespace
