// Archives from the wild, beyond their result and first line (see the
// tables of result_codes_test.cc and archive_check_test.cc): what the rest of
// the work does around a folder, a bad entry, a warning or a missing name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "depak/result_codes.h"
#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"
#include "tests/depak/wild_fixtures.h"

namespace {

class WildArchiveTest : public testing::Test {
 protected:
  ScopedTempDir dir_;
};

// The listing's name column: the text after the date and time.
bool Lists(const std::string &report, const std::string &name) {
  return report.find("  " + name + "\n") != std::string::npos;
}

TEST_F(WildArchiveTest, AFolderWithoutDataExtractsWithItsContents) {
  WriteFile(dir_.Join("folder.rar"), Rar5WithFolder());
  DePakResult extracted = RunDePak(dir_, {"x", "folder.rar", "-o", "out"});
  ASSERT_EQ(kDepakOk, extracted.exitStatus) << extracted.report;
  EXPECT_EQ((FileTree{{"testdir/", ""}, {"testdir/a.txt", "hello\n"}}), ReadTree(dir_.Join("out")));
  DePakResult listed = RunDePak(dir_, {"l", "folder.rar"});
  EXPECT_TRUE(Lists(listed.report, "testdir/")) << listed.report;
}

TEST_F(WildArchiveTest, TheEntriesAfterABadOneAreStillRead) {
  WriteFile(dir_.Join("broken-link.lzh"), LhaWithBrokenSymlink());
  WriteFile(dir_.Join("damaged-header.tar"), TarWithDamagedHeader());
  DePakResult lha = RunDePak(dir_, {"x", "broken-link.lzh", "-o", "lha"});
  EXPECT_EQ(kDepakDamagedArchive, lha.exitStatus) << lha.report;
  EXPECT_EQ((FileTree{{"good.txt", "good\n"}}), ReadTree(dir_.Join("lha")));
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
  EXPECT_TRUE(Lists(listed.report, "caf\xE9.txt")) << listed.report;
  EXPECT_TRUE(Lists(listed.report, "after.txt")) << listed.report;
  DePakResult extracted = RunDePak(dir_, {"x", "undecodable.tar", "-o", "out"});
  EXPECT_EQ(kDepakWarnings, extracted.exitStatus) << extracted.report;
  EXPECT_EQ((FileTree{{"after.txt", "after\n"}, {"caf\xE9.txt", "name\n"}}),
            ReadTree(dir_.Join("out")));
}

// An update writes the archive anew from what it reads of it: what the
// reading passes over would be gone, so such an archive is left as it was;
// an entry that libarchive only warns about is copied like any other.
TEST_F(WildArchiveTest, AnUpdateNeverDropsWhatItCannotRead) {
  WriteFile(dir_.Join("damaged-header.tar"), TarWithDamagedHeader());
  WriteFile(dir_.Join("add.txt"), "added\n");
  for (const std::vector<std::string> &command :
       {std::vector<std::string>{"d", "damaged-header.tar", "one.txt"},
        std::vector<std::string>{"a", "damaged-header.tar", "add.txt"}}) {
    SCOPED_TRACE(command[0]);
    DePakResult update = RunDePak(dir_, command);
    EXPECT_EQ(kDepakDamagedArchive, update.exitStatus) << update.report;
    EXPECT_NE(std::string::npos, update.report.find("cannot update archive: damaged-header.tar"))
        << update.report;
    std::string bytes;
    ASSERT_TRUE(ReadFile(dir_.Join("damaged-header.tar"), &bytes));
    EXPECT_EQ(TarWithDamagedHeader(), bytes);
  }
  if (DePakUnderWine()) return;  // a name that is not UTF-8 has no form on Windows
  WriteFile(dir_.Join("undecodable.tar"), PaxWithUndecodableName());
  DePakResult deleted = RunDePak(dir_, {"d", "undecodable.tar", "after.txt"});
  EXPECT_EQ(kDepakWarnings, deleted.exitStatus) << deleted.report;
  DePakResult listed = RunDePak(dir_, {"l", "undecodable.tar"});
  EXPECT_TRUE(Lists(listed.report, "caf\xE9.txt")) << listed.report;
  EXPECT_FALSE(Lists(listed.report, "after.txt")) << listed.report;
}

}  // namespace
