// Archives from the wild, beyond their result and first line (see the
// tables of result_codes_test.cc and archive_check_test.cc): what the rest of
// the work does around a folder, a bad entry, a warning or a missing name.
#include <archive.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <utility>
#include <vector>

#include "depak/result_codes.h"
#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"
#include "tests/depak/wild_fixtures.h"

namespace {

// The folder starts without archives; each test writes just the ones it needs, straight from the
// fixture functions.
class WildArchiveTest : public testing::Test {
 protected:
  ScopedTempDir dir_;
};

// The listing's name column: the text after the date and time.
bool Lists(const std::string &report, const std::string &name) {
  // The two blanks in front and the line end behind tie the match to a whole name: "a.txt" is not
  // found in a line that ends in "  testdir/a.txt".
  return report.find("  " + name + "\n") != std::string::npos;
}

// In a FileTree a folder is a key ending in a slash with empty contents. Comparing whole trees
// also shows that nothing else was written.
TEST_F(WildArchiveTest, AFolderWithoutDataExtractsWithItsContents) {
  WriteFile(dir_.Join("folder.rar"), Rar5WithFolder());
  DePakResult extracted = RunDePak(dir_, {"x", "folder.rar", "-o", "out"});
  ASSERT_EQ(kDepakOk, extracted.exitStatus) << extracted.report;
  EXPECT_EQ((FileTree{{"testdir/", ""}, {"testdir/a.txt", "hello\n"}}), ReadTree(dir_.Join("out")));
  DePakResult listed = RunDePak(dir_, {"l", "folder.rar"});
  EXPECT_TRUE(Lists(listed.report, "testdir/")) << listed.report;
}

// The lzh holds a broken link and then good.txt. The exact tree shows both that reading went on
// and that nothing was created for the link.
TEST_F(WildArchiveTest, TheEntriesAfterABadOneAreStillRead) {
  WriteFile(dir_.Join("broken-link.lzh"), LhaWithBrokenSymlink());
  WriteFile(dir_.Join("damaged-header.tar"), TarWithDamagedHeader());
  DePakResult lha = RunDePak(dir_, {"x", "broken-link.lzh", "-o", "lha"});
  EXPECT_EQ(kDepakDamagedArchive, lha.exitStatus) << lha.report;
  EXPECT_EQ((FileTree{{"good.txt", "good\n"}}), ReadTree(dir_.Join("lha")));
  // The spoiled member two.txt takes up two blocks, its header and its data. The first and the
  // last "warning:" must be at the same place, so there is no second one. Without any warning both
  // searches would fail and still be equal, so it is the status that proves there is one.
  DePakResult tar = RunDePak(dir_, {"l", "damaged-header.tar"});
  EXPECT_EQ(kDepakWarnings, tar.exitStatus) << tar.report;
  EXPECT_TRUE(Lists(tar.report, "one.txt")) << tar.report;
  EXPECT_TRUE(Lists(tar.report, "three.txt")) << tar.report;
  // One warning for the run of unreadable blocks, not one per block.
  EXPECT_EQ(tar.report.find("warning:"), tar.report.rfind("warning:")) << tar.report;
}

TEST_F(WildArchiveTest, AnEntryWithoutANameIsNeitherListedNorExtracted) {
  WriteFile(dir_.Join("empty-name.tar"), TarWithEmptyName());
  DePakResult listed = RunDePak(dir_, {"l", "empty-name.tar"});
  EXPECT_EQ(kDepakRefusedPath, listed.exitStatus);
  EXPECT_TRUE(Lists(listed.report, "ok.txt")) << listed.report;
  // Each of the two members is a 512-byte header and a 512-byte data block, and the end marker is
  // 1024 bytes: 2 * 1024 + 1024 = 3072. The size covers the whole archive, but the count leaves
  // out the nameless entry.
  EXPECT_NE(std::string::npos, listed.report.find(" 1 entry, archive 3072 bytes\n"))
      << listed.report;
  DePakResult extracted = RunDePak(dir_, {"x", "empty-name.tar", "-o", "out"});
  EXPECT_EQ(kDepakRefusedPath, extracted.exitStatus) << extracted.report;
  EXPECT_EQ((FileTree{{"ok.txt", "ok\n"}}), ReadTree(dir_.Join("out")));
}

TEST_F(WildArchiveTest, AWarnedEntryIsStillListedAndExtracted) {
  if (DePakUnderWine()) GTEST_SKIP() << "a name that is not UTF-8 has no form on Windows";
  WriteFile(dir_.Join("undecodable.tar"), PaxWithUndecodableName());
  DePakResult listed = RunDePak(dir_, {"l", "undecodable.tar"});
  EXPECT_EQ(kDepakWarnings, listed.exitStatus);
  // A lone 0xE9 is no text in code page 932 either: the name is kept escaped.
  EXPECT_TRUE(Lists(listed.report, "caf%E9.txt")) << listed.report;
  EXPECT_TRUE(Lists(listed.report, "after.txt")) << listed.report;
  DePakResult extracted = RunDePak(dir_, {"x", "undecodable.tar", "-o", "out"});
  EXPECT_EQ(kDepakWarnings, extracted.exitStatus) << extracted.report;
  EXPECT_EQ((FileTree{{"after.txt", "after\n"}, {"caf%E9.txt", "name\n"}}),
            ReadTree(dir_.Join("out")));
}

// An update writes the archive anew from what it reads of it: what the
// reading passes over (a tar header that fails its checksum, the bytes that
// libarchive skips to find a cpio header) would be gone, so such an archive
// is left as it was, in every tar format, whether it is deleted from, added
// to or added to with -u; an entry that libarchive only warns about is
// copied like any other.
TEST_F(WildArchiveTest, AnUpdateNeverDropsWhatItCannotRead) {
  struct Damaged {
    const char *name;
    std::string bytes;
  };
  const Damaged damaged[] = {{"tar", TarWithDamagedHeader()}, {"cpio", CpioWithDamagedHeader()}};
  const std::pair<const char *, int> formats[] = {{".tar", ARCHIVE_FILTER_NONE},
                                                  {".tar.gz", ARCHIVE_FILTER_GZIP},
                                                  {".tar.xz", ARCHIVE_FILTER_XZ},
                                                  {".tar.zst", ARCHIVE_FILTER_ZSTD}};
  WriteFile(dir_.Join("add.txt"), "added\n");
  for (const Damaged &old : damaged) {
    for (const auto &format : formats) {
      std::string archive = std::string("damaged") + format.first;
      std::string bytes = format.second == ARCHIVE_FILTER_NONE
                              ? old.bytes
                              : Filtered(old.bytes, format.second);
      for (const std::vector<std::string> &command :
           {std::vector<std::string>{"d", archive, "one.txt"},
            std::vector<std::string>{"a", archive, "add.txt"},
            std::vector<std::string>{"a", archive, "-u", "add.txt"}}) {
        SCOPED_TRACE(std::string(old.name) + " as " + archive + ", " + command[0] +
                     (command.size() > 3 ? " -u" : ""));
        WriteFile(dir_.Join(archive), bytes);
        DePakResult update = RunDePak(dir_, command);
        EXPECT_EQ(kDepakDamagedArchive, update.exitStatus) << update.report;
        EXPECT_NE(std::string::npos, update.report.find("cannot update archive: " + archive))
            << update.report;
        std::string after;
        ASSERT_TRUE(ReadFile(dir_.Join(archive), &after));
        EXPECT_EQ(bytes, after);
      }
    }
  }
  if (DePakUnderWine()) return;  // a name that is not UTF-8 has no form on Windows
  WriteFile(dir_.Join("undecodable.tar"), PaxWithUndecodableName());
  DePakResult deleted = RunDePak(dir_, {"d", "undecodable.tar", "after.txt"});
  EXPECT_EQ(kDepakWarnings, deleted.exitStatus) << deleted.report;
  DePakResult listed = RunDePak(dir_, {"l", "undecodable.tar"});
  // The escaped name, as it was read, is what the new archive holds.
  EXPECT_TRUE(Lists(listed.report, "caf%E9.txt")) << listed.report;
  EXPECT_FALSE(Lists(listed.report, "after.txt")) << listed.report;
}

// A file whose name ends in a slash is a folder to readers of tar and zip:
// copied under that name, its data would read as headers (tar) or be
// dropped (zip). Every write format keeps it as the file x makes of it.
TEST_F(WildArchiveTest, AnUpdateKeepsAFileNamedLikeAFolderAFile) {
  for (const char *suffix : {".tar", ".tar.gz", ".tar.xz", ".tar.zst", ".zip", ".7z"}) {
    std::string archive = std::string("named") + suffix;
    SCOPED_TRACE(archive);
    WriteFile(dir_.Join(archive), CpioWithFileNamedAsFolder());
    DePakResult deleted = RunDePak(dir_, {"d", archive, "one.txt"});
    ASSERT_EQ(kDepakOk, deleted.exitStatus) << deleted.report;
    DePakResult tested = RunDePak(dir_, {"t", archive});
    EXPECT_EQ(kDepakOk, tested.exitStatus) << tested.report;
    std::string out = std::string("out") + suffix;
    DePakResult extracted = RunDePak(dir_, {"x", archive, "-o", out});
    EXPECT_EQ(kDepakOk, extracted.exitStatus) << extracted.report;
    EXPECT_EQ((FileTree{{"file", "not a folder\n"}, {"three.txt", "three\n"}}),
              ReadTree(dir_.Join(out)));
  }
}

}  // namespace

namespace {

// One ar member header: name, size, and the data padded to an even length.
std::string ArMember(const std::string &name, const std::string &data) {
  char header[61];
  snprintf(header, sizeof header, "%-16s%-12s%-6s%-6s%-8s%-10zu`\n", name.c_str(), "0", "0", "0",
           "100644", data.size());
  return std::string(header, 60) + data + (data.size() % 2 ? "\n" : "");
}

TEST_F(WildArchiveTest, ArTablesOfSymbolsAndLongNamesAreNoEntries) {
  const std::string longName = "a_member_with_a_long_name.txt";
  // GNU: "/" holds the symbols, "//" the long names that "/0" points into.
  WriteFile(dir_.Join("gnu.a"), "!<arch>\n" + ArMember("/", std::string(8, '\0')) +
                                    ArMember("//", longName + "/\n") + ArMember("/0", "long\n") +
                                    ArMember("short.txt/", "short\n"));
  WriteFile(dir_.Join("bsd.a"),
            "!<arch>\n" + ArMember("__.SYMDEF", std::string(8, '\0')) + ArMember("b.txt", "b\n"));
  DePakResult gnu = RunDePak(dir_, {"l", "gnu.a"});
  EXPECT_EQ(kDepakOk, gnu.exitStatus) << gnu.report;
  EXPECT_TRUE(Lists(gnu.report, longName)) << gnu.report;
  EXPECT_NE(std::string::npos, gnu.report.find(" 2 entries, ")) << gnu.report;
  DePakResult extracted = RunDePak(dir_, {"x", "gnu.a", "-o", "out"});
  EXPECT_EQ(kDepakOk, extracted.exitStatus) << extracted.report;
  EXPECT_EQ((FileTree{{longName, "long\n"}, {"short.txt", "short\n"}}), ReadTree(dir_.Join("out")));
  DePakResult bsd = RunDePak(dir_, {"l", "bsd.a"});
  EXPECT_EQ(kDepakOk, bsd.exitStatus) << bsd.report;
  EXPECT_NE(std::string::npos, bsd.report.find(" 1 entry, ")) << bsd.report;
}

TEST_F(WildArchiveTest, AFileOrLinkNamedDotIsRefusedAndSaidSo) {
  WriteTarFixture(dir_.Join("dot.tar"), {{FixtureEntry::kFolder, "./", ""},
                                         {FixtureEntry::kFile, ".", "where would this go\n"},
                                         {FixtureEntry::kSymlink, "./.", "elsewhere"},
                                         {FixtureEntry::kFile, "kept.txt", "kept\n"}});
  const std::vector<std::vector<std::string>> commands = {
      {"l", "dot.tar"}, {"t", "dot.tar"}, {"x", "dot.tar", "-o", "out"}};
  for (const std::vector<std::string> &command : commands) {
    DePakResult run = RunDePak(dir_, command);
    EXPECT_EQ(kDepakRefusedPath, run.exitStatus) << command[0] << "\n" << run.report;
    EXPECT_NE(std::string::npos,
              run.report.find("refused entry that is not a folder but names the top folder: .\n"))
        << run.report;
    EXPECT_NE(std::string::npos,
              run.report.find("refused entry that is not a folder but names the top folder: ./.\n"))
        << run.report;
  }
  EXPECT_EQ((FileTree{{"kept.txt", "kept\n"}}), ReadTree(dir_.Join("out")));
}

}  // namespace
