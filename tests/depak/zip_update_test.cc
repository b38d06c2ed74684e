// Adds and deletes on a zip copy the kept entries' compressed bytes as they
// are (compared here through Python's own reading of the zip, not ours),
// check each one's CRC on the way, and fail cleanly on a damaged one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "depak/result_codes.h"
#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"
#include "tests/depak/zip_damages.h"
#include "tests/depak/zip_fixture.h"
#include "tests/support/folder_entries.h"

namespace {

// Prints each entry's name, CRC, and the SHA-256 of its raw compressed data;
// with a second argument, flips one byte in the middle of that entry's data.
const char kRawEntries[] = R"(
import hashlib, sys, zipfile
with open(sys.argv[1], 'r+b') as f, zipfile.ZipFile(sys.argv[1]) as z:
    for i in z.infolist():
        f.seek(i.header_offset)
        h = f.read(30)
        start = i.header_offset + 30 + int.from_bytes(h[26:28], 'little') + int.from_bytes(h[28:30], 'little')
        f.seek(start)
        data = f.read(i.compress_size)
        if len(sys.argv) > 2:
            if i.filename == sys.argv[2]:
                f.seek(start + len(data) // 2)
                f.write(bytes([data[len(data) // 2] ^ 0x55]))
        else:
            print(i.filename, i.CRC, hashlib.sha256(data).hexdigest(), sep='\t')
)";

using RawEntries = std::map<std::string, std::string>;

std::string Bytes(const std::string &path) {
  std::string bytes;
  return ReadFile(path, &bytes) ? bytes : "(missing)";
}

class ZipUpdateTest : public testing::Test {
 protected:
  void SetUp() override {
    tree_ = MakeSampleTreeWithLargeFile(dir_.path(), 2 * 1024 * 1024);
    WriteFile(dir_.Join("new.txt"), "a new file\n");
  }

  ProcessResult Tool(const std::vector<std::string> &argv) { return RunTool(dir_, argv); }

  RawEntries Raw(const std::string &archive) {
    std::istringstream lines(Tool({"/usr/bin/python3", "-c", kRawEntries, archive}).standardOutput);
    RawEntries entries;
    std::string line;
    while (std::getline(lines, line)) entries[line.substr(0, line.find('\t'))] = line;
    return entries;
  }

  ScopedTempDir dir_;
  FileTree tree_;
};

// Made by us, by Info-ZIP, and by Info-ZIP into a pipe (entries with a data
// descriptor after their data, with and without its signature): the update
// leaves every other entry's bytes alone.
TEST_F(ZipUpdateTest, AddAndDeleteKeepEveryOtherEntrysCompressedBytes) {
  const struct {
    const char *what;
    std::vector<std::string> make;  // empty: made by us
  } makers[] = {
      {"ours", {}},
      {"Info-ZIP", {"/usr/bin/zip", "-qr", "made.zip", "tree"}},
      {"Info-ZIP through a pipe", {"/bin/sh", "-c", "zip -qr -fz- - tree | cat > made.zip"}},
  };
  for (const auto &maker : makers) {
    SCOPED_TRACE(maker.what);
    unlink(dir_.Join("made.zip").c_str());
    if (maker.make.empty()) {
      ASSERT_EQ(0, RunDePak(dir_, {"a", "made.zip", "tree"}).exitStatus);
    } else {
      Tool(maker.make);
    }
    RawEntries before = Raw("made.zip");
    ASSERT_GE(before.size(), 9u);

    DePakResult added = RunDePak(dir_, {"a", "made.zip", "new.txt"});
    ASSERT_EQ(0, added.exitStatus) << added.report;
    RawEntries afterAdd = Raw("made.zip");
    EXPECT_EQ(1u, afterAdd.count("new.txt"));
    afterAdd.erase("new.txt");
    EXPECT_EQ(before, afterAdd);

    DePakResult deleted = RunDePak(dir_, {"d", "made.zip", "tree/docs/*"});
    ASSERT_EQ(0, deleted.exitStatus) << deleted.report;
    RawEntries afterDelete = Raw("made.zip");
    for (auto it = before.begin(); it != before.end();) {
      bool inDocs = it->first.size() > 10 && it->first.compare(0, 10, "tree/docs/") == 0;
      it = inDocs ? before.erase(it) : std::next(it);
    }
    afterDelete.erase("new.txt");
    EXPECT_EQ(before, afterDelete);
    Tool({"/usr/bin/unzip", "-tq", "made.zip"});
    Tool({"/usr/bin/7z", "t", "made.zip"});
  }
}

// A replaced entry is written anew; the others are still copied, and the
// tree comes back whole.
TEST_F(ZipUpdateTest, AReplacedEntryIsWrittenAnewAndTheTreeComesBackWhole) {
  ASSERT_EQ(0, RunDePak(dir_, {"a", "made.zip", "tree"}).exitStatus);
  RawEntries before = Raw("made.zip");
  WriteFile(dir_.Join("tree/docs/readme.txt"), "changed, and longer than before\n");
  tree_["docs/readme.txt"] = "changed, and longer than before\n";
  DePakResult replaced = RunDePak(dir_, {"a", "made.zip", "tree/docs/readme.txt"});
  ASSERT_EQ(0, replaced.exitStatus) << replaced.report;
  RawEntries after = Raw("made.zip");
  EXPECT_NE(before["tree/docs/readme.txt"], after["tree/docs/readme.txt"]);
  before.erase("tree/docs/readme.txt");
  after.erase("tree/docs/readme.txt");
  EXPECT_EQ(before, after);
  ASSERT_EQ(0, mkdir(dir_.Join("out").c_str(), 0755));
  Tool({"/usr/bin/unzip", "-q", "made.zip", "-d", "out"});
  EXPECT_EQ(UnderFolder("tree", tree_), ReadTree(dir_.Join("out")));
}

// -u on a zip made by us (extended timestamps, to the second) and by
// Info-ZIP without them (DOS times, to two seconds): every unchanged entry's
// compressed bytes are copied as they are, only the newer file is replaced,
// and a file less than two seconds newer than a DOS time is not newer.
TEST_F(ZipUpdateTest, UpdateCopiesUnchangedEntriesAndComparesToTheFormatsPrecision) {
  const struct {
    const char *what;
    std::vector<std::string> make;  // empty: made by us
    bool oneSecondIsNewer;
  } makers[] = {
      {"ours", {}, true},
      // Its DOS times in the zone that the runs read them in.
      {"Info-ZIP, DOS times only",
       {"/usr/bin/env", "TZ=UTC", "/usr/bin/zip", "-qrX", "made.zip", "tree"},
       false},
  };
  for (const auto &maker : makers) {
    SCOPED_TRACE(maker.what);
    unlink(dir_.Join("made.zip").c_str());
    Tool({"/usr/bin/find", "tree", "-exec", "touch", "-d", "@1600000000", "{}", "+"});
    if (maker.make.empty()) {
      ASSERT_EQ(0, RunDePak(dir_, {"a", "made.zip", "tree"}).exitStatus);
    } else {
      Tool(maker.make);
    }
    RawEntries before = Raw("made.zip");
    std::string bytes = Bytes(dir_.Join("made.zip"));
    DePakResult same = RunDePak(dir_, {"a", "made.zip", "-u", "tree"});
    EXPECT_EQ("up to date: made.zip\n", same.report);
    EXPECT_EQ(bytes, Bytes(dir_.Join("made.zip")));

    WriteFile(dir_.Join("tree/docs/readme.txt"), "changed\n");
    Tool({"/usr/bin/touch", "-d", "@1600000001", "tree/docs/readme.txt"});
    DePakResult oneSecond = RunDePak(dir_, {"a", "made.zip", "-u", "tree"});
    EXPECT_EQ(maker.oneSecondIsNewer
                  ? "replaced: tree/docs/readme.txt\nreplaced 1 entry in made.zip\n"
                  : "up to date: made.zip\n",
              oneSecond.report);
    // Two seconds after the first time: newer than either entry.
    Tool({"/usr/bin/touch", "-d", "@1600000002", "tree/docs/readme.txt"});
    DePakResult twoSeconds = RunDePak(dir_, {"a", "made.zip", "-u", "tree"});
    EXPECT_EQ("replaced: tree/docs/readme.txt\nreplaced 1 entry in made.zip\n", twoSeconds.report);

    RawEntries after = Raw("made.zip");
    EXPECT_NE(before["tree/docs/readme.txt"], after["tree/docs/readme.txt"]);
    before.erase("tree/docs/readme.txt");
    after.erase("tree/docs/readme.txt");
    EXPECT_EQ(before, after);
    Tool({"/usr/bin/unzip", "-tq", "made.zip"});
  }
}

// One damaged byte in one entry: both commands stop with the damage named,
// and the archive is left exactly as it was, with nothing beside it.
TEST_F(ZipUpdateTest, ADamagedEntryFailsTheUpdateAndLeavesTheArchive) {
  ASSERT_EQ(0, mkdir(dir_.Join("store").c_str(), 0755));
  // Deflated, the damage may break the stream or only the CRC; stored (-m0), only the CRC.
  for (const char *level : {"-m6", "-m0"}) {
    SCOPED_TRACE(level);
    unlink(dir_.Join("store/made.zip").c_str());
    ASSERT_EQ(0, RunDePak(dir_, {"a", level, "store/made.zip", "tree"}).exitStatus);
    Tool({"/usr/bin/python3", "-c", kRawEntries, "store/made.zip", "tree/large.bin"});
    std::string damaged;
    ASSERT_TRUE(ReadFile(dir_.Join("store/made.zip"), &damaged));
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"a", "store/made.zip", "new.txt"},
          std::vector<std::string>{"d", "store/made.zip", "tree/empty.dat"}}) {
      SCOPED_TRACE(args[0]);
      DePakResult update = RunDePak(dir_, args);
      EXPECT_EQ(kDepakDamagedArchive, update.exitStatus) << update.report;
      EXPECT_NE(std::string::npos, update.report.find("damaged entry: tree/large.bin ("))
          << update.report;
      if (std::string(level) == "-m0") {
        EXPECT_NE(std::string::npos, update.report.find("(CRC mismatch)")) << update.report;
      }
      std::string now;
      ASSERT_TRUE(ReadFile(dir_.Join("store/made.zip"), &now));
      EXPECT_TRUE(now == damaged);
      EXPECT_EQ(std::vector<std::string>{"made.zip"}, FolderEntries(dir_.Join("store")));
    }
  }
}

// A local header that says other than the central directory is never copied
// as it is: the update either writes the zip anew, which every reader then
// takes whole, or fails as damaged and leaves the archive as it was.
TEST_F(ZipUpdateTest, ALocalHeaderThatDisagreesWithTheDirectoryIsNotCopied) {
  const struct {
    const char *what;
    size_t field;
    int size;
    uint32_t value;
  } rows[] = {
      {"descriptor flag", kLocalFlags, 2, 0x0008},
      {"method", kLocalMethod, 2, 0},
      {"CRC", kLocalCrc, 4, 0x12345678},
      {"compressed size", kLocalCompressedSize, 4, 3},
      {"size", kLocalSize, 4, 99999},
  };
  for (const auto &row : rows) {
    for (const char *command : {"a", "d"}) {
      SCOPED_TRACE(std::string(row.what) + " " + command);
      std::vector<ZipFixtureLayout> layout;
      std::string zip = BuildZip(
          {Entry("first.txt", MixedBytes(5000, 1), 8, false),
           Entry("second.txt", "second\n", 0, false), Entry("third.txt", "third\n", 8, false)},
          &layout);
      SetZipField(&zip, layout[1].local + row.field, row.size, row.value);
      WriteFile(dir_.Join("odd.zip"), zip);
      DePakResult update =
          RunDePak(dir_, command == std::string("a")
                             ? std::vector<std::string>{"a", "odd.zip", "new.txt"}
                             : std::vector<std::string>{"d", "odd.zip", "third.txt"});
      std::string now;
      ASSERT_TRUE(ReadFile(dir_.Join("odd.zip"), &now));
      if (update.exitStatus == kDepakDamagedArchive) {
        EXPECT_TRUE(now == zip) << update.report;
        continue;
      }
      ASSERT_EQ(kDepakOk, update.exitStatus) << update.report;
      EXPECT_FALSE(now == zip);
      ProcessResult tested = RunProcess({"/usr/bin/unzip", "-tq", dir_.Join("odd.zip")});
      EXPECT_EQ(0, tested.exitStatus) << tested.standardOutput << tested.standardError;
      DePakResult ours = RunDePak(dir_, {"t", "odd.zip"});
      EXPECT_EQ(kDepakOk, ours.exitStatus) << ours.report;
    }
  }
}

// The zip's own comment, as Python reads it.
const char kZipComment[] = R"(
import sys, zipfile
sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).comment)
)";

// A zip's own comment is listed after the total, and a and d keep it, whether
// they copy the entries byte for byte (with the new ones made in one thread
// or several) or rewrite the zip (zip64).
TEST_F(ZipUpdateTest, TheZipsOwnCommentIsListedAndKeptByEveryUpdate) {
  const std::string comment = "made for the records\nsecond line";
  std::vector<ZipFixtureEntry> entries = {Entry("first.txt", "first\n", 8, false),
                                          Entry("second.txt", MixedBytes(3000, 2), 8, false)};
  const struct {
    const char *what;
    std::vector<std::string> update;
    bool zip64;
  } rows[] = {
      {"a, one thread", {"a", "-mt1", "noted.zip", "new.txt"}, false},
      {"a, threads", {"a", "-mt4", "noted.zip", "new.txt"}, false},
      {"d", {"d", "noted.zip", "first.txt"}, false},
      {"a, rewritten", {"a", "noted.zip", "new.txt"}, true},
      {"d, rewritten", {"d", "noted.zip", "new.txt"}, true},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    if (row.zip64) {
      unlink(dir_.Join("noted.zip").c_str());
      Tool({"/bin/sh", "-c",
            "zip -q noted.zip new.txt && printf piped | zip -q noted.zip - && printf '" + comment +
                "' | zip -qz noted.zip"});
    } else {
      WriteFile(dir_.Join("noted.zip"), BuildZip(entries, nullptr, comment));
    }
    std::string expected =
        Tool({"/usr/bin/python3", "-c", kZipComment, "noted.zip"}).standardOutput;
    ASSERT_FALSE(expected.empty());
    // The report shows line ends escaped.
    std::string shown = "comment: ";
    for (char c : expected) shown += c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
    DePakResult listed = RunDePak(dir_, {"l", "noted.zip"});
    EXPECT_EQ(kDepakOk, listed.exitStatus) << listed.report;
    EXPECT_TRUE(
        listed.report.size() > shown.size() &&
        listed.report.compare(listed.report.size() - shown.size() - 1, shown.size(), shown) == 0)
        << listed.report;
    DePakResult machine = RunDePak(dir_, {"l", "-s", "noted.zip"});
    EXPECT_EQ(std::string::npos, machine.report.find("comment")) << machine.report;

    DePakResult update = RunDePak(dir_, row.update);
    ASSERT_EQ(kDepakOk, update.exitStatus) << update.report;
    EXPECT_EQ(expected, Tool({"/usr/bin/python3", "-c", kZipComment, "noted.zip"}).standardOutput);
    Tool({"/usr/bin/unzip", "-tq", "noted.zip"});
    EXPECT_TRUE(HasLine(RunDePak(dir_, {"l", "noted.zip"}).report, shown));
  }
}

// An extra field whose block claims more bytes than the field holds is
// damage that readers refuse: such an entry is never copied as it is into a
// new zip that the update calls whole. Info-ZIP's "UT" block has its length
// raised in the local header, then in the central record.
TEST_F(ZipUpdateTest, AnEntryWithABrokenExtraFieldIsNotCopiedAsItIs) {
  for (const char *where : {"local", "central"}) {
    SCOPED_TRACE(where);
    unlink(dir_.Join("made.zip").c_str());
    Tool({"/bin/sh", "-c", "zip -q made.zip tree/docs/readme.txt tree/large.bin"});
    std::string bytes;
    ASSERT_TRUE(ReadFile(dir_.Join("made.zip"), &bytes));
    size_t record = std::string(where) == "local" ? 0 : bytes.find(std::string("PK\x01\x02", 4));
    size_t fixed = std::string(where) == "local" ? 30 : 46;
    size_t extra = record + fixed + GetZipField(bytes, record + fixed - (fixed == 30 ? 4 : 18), 2);
    ASSERT_EQ("UT", bytes.substr(extra, 2)) << "no UT block where Info-ZIP puts it";
    SetZipField(&bytes, extra + 2, 2, 0x0b78);
    WriteFile(dir_.Join("made.zip"), bytes);
    DePakResult added = RunDePak(dir_, {"a", "made.zip", "new.txt"});
    EXPECT_EQ(kDepakDamagedArchive, added.exitStatus) << added.report;
    std::string now;
    ASSERT_TRUE(ReadFile(dir_.Join("made.zip"), &now));
    EXPECT_TRUE(now == bytes);
  }
}

// A zip with zip64 records is not copied raw but rewritten entry by entry,
// and still comes back whole.
TEST_F(ZipUpdateTest, AZip64ArchiveIsRewrittenAndKeepsItsEntries) {
  Tool({"/bin/sh", "-c", "zip -qr made.zip tree && printf piped | zip -q made.zip -"});
  std::string before;
  ASSERT_TRUE(ReadFile(dir_.Join("made.zip"), &before));
  ASSERT_NE(std::string::npos, before.find(std::string("PK\x06\x06", 4))) << "no zip64 record";
  DePakResult added = RunDePak(dir_, {"a", "made.zip", "new.txt"});
  ASSERT_EQ(0, added.exitStatus) << added.report;
  ASSERT_EQ(0, mkdir(dir_.Join("out").c_str(), 0755));
  Tool({"/usr/bin/unzip", "-q", "made.zip", "-d", "out"});
  FileTree expected = UnderFolder("tree", tree_);
  expected["-"] = "piped";
  expected["new.txt"] = "a new file\n";
  EXPECT_EQ(expected, ReadTree(dir_.Join("out")));
}

// A zip that cannot be copied raw (zip64 here) gives -u its times through
// its headers, to two seconds, and is rewritten with every entry kept.
TEST_F(ZipUpdateTest, AZipRewrittenEntryByEntryComparesTimesFromItsHeaders) {
  Tool({"/usr/bin/find", "tree", "-exec", "touch", "-d", "@1600000000", "{}", "+"});
  Tool({"/bin/sh", "-c", "zip -qr made.zip tree && printf piped | zip -q made.zip -"});
  std::string before = Bytes(dir_.Join("made.zip"));
  ASSERT_NE(std::string::npos, before.find(std::string("PK\x06\x06", 4))) << "no zip64 record";
  DePakResult same = RunDePak(dir_, {"a", "made.zip", "-u", "tree"});
  EXPECT_EQ("up to date: made.zip\n", same.report);
  EXPECT_EQ(before, Bytes(dir_.Join("made.zip")));

  WriteFile(dir_.Join("tree/docs/readme.txt"), "changed\n");
  Tool({"/usr/bin/touch", "-d", "@1600000001", "tree/docs/readme.txt"});
  EXPECT_EQ("up to date: made.zip\n", RunDePak(dir_, {"a", "made.zip", "-u", "tree"}).report);
  Tool({"/usr/bin/touch", "-d", "@1600000002", "tree/docs/readme.txt"});
  DePakResult newer = RunDePak(dir_, {"a", "made.zip", "-u", "tree"});
  EXPECT_EQ("replaced: tree/docs/readme.txt\nreplaced 1 entry in made.zip\n", newer.report);
  ASSERT_EQ(0, mkdir(dir_.Join("out").c_str(), 0755));
  Tool({"/usr/bin/unzip", "-q", "made.zip", "-d", "out"});
  FileTree expected = UnderFolder("tree", tree_);
  expected["-"] = "piped";
  expected["tree/docs/readme.txt"] = "changed\n";
  EXPECT_EQ(expected, ReadTree(dir_.Join("out")));
}

}  // namespace
