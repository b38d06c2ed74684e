// Names with blanks, quotes, leading dashes and bytes of any value, from
// ovak's command line and from list files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "depak/result_codes.h"
#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"

namespace {

const char kAccented[] = "my file \xC3\xA9.txt";

TEST(EntryNames, BlanksAndAccentsPassInSingleQuotesThroughOvak) {
  ScopedTempDir dir;
  WriteFile(dir.Join(kAccented), "accented\n");
  std::string quoted = std::string("'") + kAccented + "'";
  DePakResult added = RunDePak(dir, {"a", "names.zip", quoted});
  ASSERT_EQ(0, added.exitStatus) << added.report;
  EXPECT_TRUE(HasLine(added.report, std::string("added: ") + kAccented)) << added.report;

  DePakResult extracted = RunDePak(dir, {"x", "names.zip", "-o", "out", "'my file*'"});
  ASSERT_EQ(0, extracted.exitStatus) << extracted.report;
  EXPECT_EQ((FileTree{{kAccented, "accented\n"}}), ReadTree(dir.Join("out")));
}

// Zip's general purpose flags hold bit 11 when the name is UTF-8.
bool FirstZipNameIsMarkedUtf8(const std::string &zipPath) {
  std::string bytes;
  EXPECT_TRUE(ReadFile(zipPath, &bytes));
  EXPECT_EQ(0, bytes.compare(0, 4, "PK\x03\x04"));
  return bytes.size() > 8 && (static_cast<unsigned char>(bytes[7]) & 0x08) != 0;
}

TEST(EntryNames, ZipMarksUtf8NamesAsUtf8AndStoresOtherBytesAsTheyAre) {
  ScopedTempDir dir;
  WriteFile(dir.Join(kAccented), "accented\n");
  ASSERT_EQ(0, RunDePak(dir, {"a", "utf8.zip", std::string("'") + kAccented + "'"}).exitStatus);
  EXPECT_TRUE(FirstZipNameIsMarkedUtf8(dir.Join("utf8.zip")));
  // Windows names are Unicode: there, no name is other bytes.
  if (DePakUnderWine()) return;
  WriteFile(dir.Join("latin\xE9.txt"), "latin\n");
  ASSERT_EQ(0, RunDePak(dir, {"a", "bytes.zip", "latin\xE9.txt"}).exitStatus);
  EXPECT_FALSE(FirstZipNameIsMarkedUtf8(dir.Join("bytes.zip")));
  // Read back in the code page they were written in.
  ASSERT_EQ(0, RunDePak(dir, {"x", "bytes.zip", "-cp1252", "-o", "out"}).exitStatus);
  EXPECT_EQ((FileTree{{"latin\xC3\xA9.txt", "latin\n"}}), ReadTree(dir.Join("out")));
}

// Names that no quoting on the command line could carry: quotes of both
// kinds, a leading dash or at sign, a backslash, a byte that is not UTF-8.
const FileTree kAwkwardNames = {
    {"say \"hi\".txt", "double\n"}, {"it's.txt", "single\n"},
    {"-dash.txt", "dash\n"},        {"@at.txt", "at\n"},
    {"back\\slash.txt", "back\n"},  {"byte\xFF.txt", "byte\n"},
    {"two  blanks.txt", "two\n"},
};

class ListFileTest : public testing::TestWithParam<const char *> {};

TEST_P(ListFileTest, AddsAndExtractsExactlyTheListedNames) {
  ScopedTempDir dir;
  ASSERT_EQ(0, mkdir(dir.Join("in").c_str(), 0755));
  FileTree names = kAwkwardNames;
  // Windows names hold no quote or backslash, and no bytes that are not UTF-8.
  if (DePakUnderWine())
    for (const char *name : {"say \"hi\".txt", "back\\slash.txt", "byte\xFF.txt"})
      names.erase(name);
  MakeTree(dir.Join("in"), names);
  std::string list;
  for (const auto &item : names) list += item.first + "\r\n";
  WriteFile(dir.Join("in/list.txt"), list);
  std::string archive = dir.Join(std::string("names") + GetParam());
  ProcessOptions inFolder;
  inFolder.workingDirectory = dir.Join("in");

  DePakResult added = RunDePak(dir, {"a", archive, "@" + dir.Join("in/list.txt")}, inFolder);
  ASSERT_EQ(0, added.exitStatus) << added.report;
  // Listed names are exact: "[" or "*" in a name would not be a wildcard.
  // The byte that is not UTF-8 reads back in code page 1252, as the y with a diaeresis.
  auto asRead = [](std::string text) {
    size_t at = text.find("byte\xFF.txt");
    return at == std::string::npos ? text : text.replace(at + 4, 1, "\xC3\xBF");
  };
  WriteFile(dir.Join("in/read.txt"), asRead(list));
  DePakResult extracted = RunDePak(
      dir, {"x", archive, "-cp1252", "-o", dir.Join("out"), "@" + dir.Join("in/read.txt")});
  ASSERT_EQ(0, extracted.exitStatus) << extracted.report;
  FileTree expected;
  for (const auto &item : names) expected[asRead(item.first)] = item.second;
  EXPECT_EQ(expected, ReadTree(dir.Join("out")));
}

INSTANTIATE_TEST_SUITE_P(Formats, ListFileTest, testing::Values(".zip", ".tar.gz", ".tar.xz"),
                         SuffixTestName);

TEST(EntryNames, SevenZipRefusesNamesThatAreNotUtf8AndLeavesNoArchive) {
  if (DePakUnderWine()) GTEST_SKIP() << "a name that is not UTF-8 has no form on Windows";
  ScopedTempDir dir;
  WriteFile(dir.Join("byte\xFF.txt"), "byte\n");
  DePakResult added = RunDePak(dir, {"a", "bytes.7z", "byte\xFF.txt"});
  EXPECT_EQ(kDepakCannotWrite, added.exitStatus) << added.report;
  EXPECT_TRUE(HasLine(added.report, "cannot add file: byte\xFF.txt (7z stores UTF-8 names only)"))
      << added.report;
  EXPECT_EQ((FileTree{{"byte\xFF.txt", "byte\n"}, {"config/", ""}, {"work.txt", added.report}}),
            ReadTree(dir.path()));
}

TEST(EntryNames, ThePeoplesListingTellsLinksFromNamesThatHoldAnArrow) {
  ScopedTempDir dir;
  WriteTarFixture(dir.Join("links.tar"), {{FixtureEntry::kFile, "c -> d", "data\n"},
                                          {FixtureEntry::kSymlink, "plain", "target"},
                                          {FixtureEntry::kSymlink, "a -> b", "target"},
                                          {FixtureEntry::kSymlink, "it's", "x -> y"},
                                          {FixtureEntry::kHardlink, "hard", "c -> d"},
                                          {FixtureEntry::kFile, "new\nline", "x"}});
  DePakResult list = RunDePak(dir, {"l", "links.tar"});
  ASSERT_EQ(0, list.exitStatus) << list.report;
  // The type comes first, the name last; a link shows its target after " -> ".
  const char *const ends[] = {"  c -> d\n",
                              "  plain -> target\n",
                              "  'a -> b' -> 'target'\n",
                              "  'it\\'s' -> 'x -> y'\n",
                              "  'hard' -> 'c -> d'\n",
                              "  new\\nline\n"};
  const char types[] = {'f', 'l', 'l', 'l', 'h', 'f'};
  for (size_t i = 0; i < sizeof types; ++i) {
    SCOPED_TRACE(ends[i]);
    size_t end = list.report.find(ends[i]);
    ASSERT_NE(std::string::npos, end) << list.report;
    size_t start = list.report.rfind('\n', end) + 1;
    EXPECT_EQ(types[i], list.report[start]) << list.report;
  }
}

}  // namespace
