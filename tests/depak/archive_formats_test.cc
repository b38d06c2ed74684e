// Every command on every format that archives are written in, through ovak.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"

namespace {

// Runs each test once per archive suffix, in a fresh temporary folder where SetUp has made the
// sample tree and packed it with the "a" command. A failed ASSERT in SetUp keeps the test body
// from running, so tests can rely on the archive.
class ArchiveFormatTest : public testing::TestWithParam<const char *> {
 protected:
  void SetUp() override {
    archive_ = std::string("sample") + GetParam();
    ASSERT_EQ(0, mkdir(dir_.Join("tree").c_str(), 0755));
    MakeTree(dir_.Join("tree"), SampleTree());
    DePakResult made = RunDePak(dir_, {"a", archive_, "tree"});
    ASSERT_EQ(0, made.exitStatus) << made.report;
  }

  // Extracts with "x" into folder below dir_ and returns what landed there; args are patterns, and
  // none means everything. A bad exit status is recorded without stopping, so the caller still
  // gets a tree to compare. Two calls in one test need different folders, or the earlier files
  // would be read back too.
  FileTree Extracted(const std::vector<std::string> &args, const std::string &folder) {
    std::vector<std::string> all = {"x", archive_, "-o" + folder};
    all.insert(all.end(), args.begin(), args.end());
    DePakResult result = RunDePak(dir_, all);
    EXPECT_EQ(0, result.exitStatus) << result.report;
    return ReadTree(dir_.Join(folder));
  }

  ScopedTempDir dir_;
  std::string archive_;
};

// Entries are stored under the added folder's name, so expectations need that folder itself as
// well: the 8 sample items become 9.
FileTree Prefixed(const std::string &prefix, const FileTree &tree) {
  FileTree result = {{prefix + "/", ""}};
  for (const auto &item : tree) result[prefix + "/" + item.first] = item.second;
  return result;
}

TEST_P(ArchiveFormatTest, ExtractsTheTreeThatWasAdded) {
  EXPECT_EQ(Prefixed("tree", SampleTree()), Extracted({}, "out"));
}

TEST_P(ArchiveFormatTest, ListsEveryEntryWithItsSizeAndATotal) {
  DePakResult list = RunDePak(dir_, {"l", archive_});
  ASSERT_EQ(0, list.exitStatus) << list.report;
  // The size column is as wide as the total; times are local, with the zone (TZ=UTC here).
  EXPECT_NE(std::string::npos, list.report.find("\nf     307200  ")) << list.report;
  EXPECT_NE(std::string::npos, list.report.find(" +0000  tree/big.bin\n")) << list.report;
  EXPECT_NE(std::string::npos, list.report.find("\nd          0  ")) << list.report;
  EXPECT_NE(std::string::npos, list.report.find("  tree/docs/deep/\n")) << list.report;
  EXPECT_NE(std::string::npos, list.report.find("  tree/with blank.txt\n")) << list.report;
  // 307222 is big.bin's 307200 bytes plus 8, 8 and 6 for readme.txt, notes.md and with blank.txt.
  // The 9 entries include the folders, "tree/" among them.
  EXPECT_NE(std::string::npos,
            list.report.find("\n      307222                          9 entries, archive "))
      << list.report;
}

TEST_P(ArchiveFormatTest, AddingKeepsOldEntriesAndReplacesThoseOfTheSameName) {
  WriteFile(dir_.Join("tree/docs/readme.txt"), "changed\n");
  WriteFile(dir_.Join("tree/new.txt"), "new\n");
  DePakResult added = RunDePak(dir_, {"a", archive_, "tree/docs/readme.txt", "tree/new.txt"});
  ASSERT_EQ(0, added.exitStatus) << added.report;
  EXPECT_TRUE(HasLine(added.report, "replaced: tree/docs/readme.txt")) << added.report;
  EXPECT_TRUE(HasLine(added.report, "added: tree/new.txt")) << added.report;

  FileTree expected = Prefixed("tree", SampleTree());
  expected["tree/docs/readme.txt"] = "changed\n";
  expected["tree/new.txt"] = "new\n";
  EXPECT_EQ(expected, Extracted({}, "out"));
  DePakResult list = RunDePak(dir_, {"l", archive_});
  // One new name joins the 9 entries; the replaced readme.txt must not be counted twice.
  EXPECT_NE(std::string::npos, list.report.find(" 10 entries, ")) << list.report;
}

TEST_P(ArchiveFormatTest, ExtractsOnlyWhatPatternsSelect) {
  FileTree docs = Extracted({"tree/docs"}, "folder");
  EXPECT_EQ((FileTree{{"tree/", ""},
                      {"tree/docs/", ""},
                      {"tree/docs/readme.txt", "read me\n"},
                      {"tree/docs/deep/", ""},
                      {"tree/docs/deep/notes.md", "# notes\n"}}),
            docs);
  // '*' crosses folders, and '?' stands for one byte.
  FileTree text = Extracted({"*.t?t"}, "wildcard");
  // The pattern matches neither folder, yet both appear because the selected files lie in them.
  EXPECT_EQ((FileTree{{"tree/", ""},
                      {"tree/docs/", ""},
                      {"tree/docs/readme.txt", "read me\n"},
                      {"tree/with blank.txt", "blank\n"}}),
            text);
}

TEST_P(ArchiveFormatTest, ExtractsWithoutPaths) {
  // Here -o and its folder are two arguments, while Extracted joins them. The folder pattern
  // selects notes.md in docs/deep too, but only the last part of each name is kept and no folders
  // are made.
  DePakResult flat = RunDePak(dir_, {"e", archive_, "-o", "flat", "tree/docs", "*.bin"});
  ASSERT_EQ(0, flat.exitStatus) << flat.report;
  EXPECT_EQ((FileTree{{"readme.txt", "read me\n"},
                      {"notes.md", "# notes\n"},
                      {"big.bin", SampleTree()["big.bin"]}}),
            ReadTree(dir_.Join("flat")));
}

TEST_P(ArchiveFormatTest, TestReadsEveryEntry) {
  DePakResult test = RunDePak(dir_, {"t", archive_});
  EXPECT_EQ(0, test.exitStatus) << test.report;
  EXPECT_TRUE(HasLine(test.report, "tested 9 entries: no errors")) << test.report;
  EXPECT_EQ(1, RunCheckArchive(dir_, archive_, "0"));
  EXPECT_EQ(1, RunCheckArchive(dir_, archive_, "1"));
}

TEST_P(ArchiveFormatTest, DeleteRemovesMatchingEntriesAndWhatIsBelowThem) {
  // tree/docs takes its folder, readme.txt, deep/ and notes.md with it, and *.dat takes empty.dat:
  // 5 entries. The folder tree/empty/ stays.
  DePakResult deleted = RunDePak(dir_, {"d", archive_, "tree/docs", "*.dat"});
  ASSERT_EQ(0, deleted.exitStatus) << deleted.report;
  EXPECT_TRUE(HasLine(deleted.report, "deleted 5 entries from " + archive_)) << deleted.report;
  FileTree expected = Prefixed("tree", SampleTree());
  for (const char *gone : {"tree/docs/", "tree/docs/readme.txt", "tree/docs/deep/",
                           "tree/docs/deep/notes.md", "tree/empty.dat"})
    expected.erase(gone);
  EXPECT_EQ(expected, Extracted({}, "out"));
}

// Lines of text in byte order, for formats that keep entries in an order of their own.
std::vector<std::string> SortedLines(const std::string &text) {
  std::vector<std::string> lines;
  // Each line ends at its newline; text after the last newline is dropped.
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST_P(ArchiveFormatTest, TheMachineListingHasFixedFieldsAndEscapedNames) {
  if (DePakUnderWine())
    GTEST_SKIP() << "Windows names hold no control bytes, and its files no modes";
  // The name mixes bytes that must be escaped, a tab, a newline and 0x01, with a two-byte UTF-8
  // letter that must pass unchanged.
  const std::string odd = "tab\there\nnew\x01-\xc3\xa9.txt";
  ASSERT_EQ(0, mkdir(dir_.Join("odd").c_str(), 0755));
  // mkdir's mode is cut by the umask; chmod sets exactly the bits the listing is compared with.
  ASSERT_EQ(0, chmod(dir_.Join("odd").c_str(), 0755));
  WriteFile(dir_.Join("odd/" + odd), "hello");
  ASSERT_EQ(0, chmod(dir_.Join("odd/" + odd).c_str(), 0640));
  ASSERT_EQ(0, symlink("tab\there", dir_.Join("odd/link").c_str()));
  const struct timespec when[2] = {{981173106, 0}, {981173106, 0}};  // 2001-02-03T04:05:06Z
  // Times are set after all items exist, since creating a file changes its folder's time. Not
  // following the link matters because its target does not exist.
  for (const std::string &name : {"odd/" + odd, std::string("odd/link"), std::string("odd")})
    ASSERT_EQ(0, utimensat(AT_FDCWD, dir_.Join(name).c_str(), when, AT_SYMLINK_NOFOLLOW)) << name;
  std::string archive = std::string("odd") + GetParam();
  ASSERT_EQ(0, RunDePak(dir_, {"a", archive, "odd"}).exitStatus);
  DePakResult list = RunDePak(dir_, {"l", "-s", archive});
  ASSERT_EQ(0, list.exitStatus) << list.report;
  // Fields are kind, mode, size, time and name, parted by tabs, with a link's target as a sixth.
  // Escaping keeps a tab or newline in a name from looking like a separator.
  EXPECT_EQ((std::vector<std::string>{
                "d\t0755\t0\t2001-02-03T04:05:06Z\todd/",
                "f\t0640\t5\t2001-02-03T04:05:06Z\todd/tab\\there\\nnew\\x01-\xc3\xa9.txt",
                "l\t0777\t0\t2001-02-03T04:05:06Z\todd/link\ttab\\there",
            }),
            SortedLines(list.report))
      << list.report;
}

// The last two suffixes check that the format is chosen without regard to case.
INSTANTIATE_TEST_SUITE_P(WriteFormats, ArchiveFormatTest,
                         testing::Values(".zip", ".7z", ".tar", ".tar.gz", ".tgz", ".tar.bz2",
                                         ".tbz2", ".tar.xz", ".txz", ".tar.zst", ".tzst", ".ZIP",
                                         ".Tar.Gz"),
                         SuffixTestName);

}  // namespace
