// Each failure has its own result, and a failure leaves old archives whole.
#include "depak/result_codes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"
#include "tests/depak/wild_fixtures.h"

namespace {

// Runs ovak DePak on good, halved and odd archives and checks the exit status, the report lines
// and what is left on disk. SetUp fills a new folder for each test; RunDePak runs one command
// there and returns its status and report. Commands within a test share that folder, so files left
// by one are met by the next, and the order of steps matters wherever a file is extracted or
// overwritten.
class ResultCodeTest : public testing::Test {
 protected:
  void SetUp() override {
    // 204,800 bytes that stay in the folder after being archived, so a plain "x good.zip" finds
    // file.txt in its way. Several tests depend on that.
    WriteFile(dir_.Join("file.txt"), MixedBytes(200 * 1024, 3));
    WriteFile(dir_.Join("notes.txt"), "just some text\n");
    WriteFile(dir_.Join("my notes.txt"), "a name with a blank\n");
    // Serves as an archive name that is a directory, as the start of a path with .. in it, and as
    // a pattern that names an existing folder instead of an entry.
    ASSERT_EQ(0, mkdir(dir_.Join("folder").c_str(), 0755));
    ASSERT_EQ(0, RunDePak(dir_, {"a", "good.zip", "file.txt"}).exitStatus);
    std::string bytes;
    ASSERT_TRUE(ReadFile(dir_.Join("good.zip"), &bytes));
    // A zip keeps its central directory at the end, so the first half has lost it along with part
    // of the data. The local header at the start survives, which is how the damage can still be
    // reported under the name file.txt.
    WriteFile(dir_.Join("cut.zip"), bytes.substr(0, bytes.size() / 2));
    WriteWildArchives(dir_.path());
  }

  ScopedTempDir dir_;
};

// One command and what it must give. The words in args follow the archive command's own order, and
// line is one whole line of the report; an empty line means that only the exit status is checked.
struct ResultCase {
  std::vector<std::string> args;
  int result;
  std::string line;
};

TEST_F(ResultCodeTest, EachFailureHasItsOwnResultAndLine) {
  // Ends the message for a name whose suffix cannot be written. Only the end of the name counts:
  // good.ZIP.bak is refused although .ZIP stands in the middle.
  const std::string kSuffixHint =
      " (the name must end in .zip, .7z, .tar, .tar.gz, .tgz, .tar.bz2, .tbz2, .tar.xz, .txz, "
      ".tar.zst, .tzst)";
  // The rows run in this order in one folder. A command that must show two lines has two rows, as
  // "x good.zip" does. The extractions that succeed go to wild1, wild2 and wild3: good.txt comes
  // out of two archives, and in a shared folder the second would be kept back as existing. A
  // switch and its value may be two words: "-mt", "2000" is reported as -mt2000.
  const ResultCase cases[] = {
      {{"q", "good.zip"}, kDepakBadCommandLine, "unknown command: q"},
      {{"list", "good.zip"}, kDepakBadCommandLine, "unknown command: list"},
      {{"l", "good.zip", "-q"}, kDepakBadCommandLine, "switch does not apply to this command: -q"},
      {{"t", "good.zip", "-s"}, kDepakBadCommandLine, "switch does not apply to this command: -s"},
      {{"l", "good.zip", "-sq"}, kDepakBadCommandLine, "unknown switch: -sq"},
      {{"l", "good.zip", "-y"}, kDepakBadCommandLine, "switch does not apply to this command: -y"},
      {{"a", "new.zip", "-o", "out", "file.txt"},
       kDepakBadCommandLine,
       "switch does not apply to this command: -o"},
      {{"x", "good.zip", "-m9"},
       kDepakBadCommandLine,
       "switch does not apply to this command: -m9"},
      {{"a", "new.zip", "-m10", "file.txt"},
       kDepakBadCommandLine,
       "unknown switch: -m10 (the level is one digit, -m0 to -m9)"},
      {{"a", "new.zip", "-mt0", "file.txt"},
       kDepakBadCommandLine,
       "unknown switch: -mt0 (the thread count is a number, -mt1 to -mt1024)"},
      {{"a", "new.zip", "-mtx", "file.txt"},
       kDepakBadCommandLine,
       "unknown switch: -mtx (the thread count is a number, -mt1 to -mt1024)"},
      {{"l", "good.zip", "-cp"}, kDepakBadCommandLine, "unknown switch: -cp"},
      {{"l", "good.zip", "-cp12x"},
       kDepakBadCommandLine,
       "unknown switch: -cp12x (the code page is a number the system can convert from, such as "
       "-cp932)"},
      {{"t", "good.zip", "-cp99999"},
       kDepakBadCommandLine,
       "unknown code page: -cp99999 (the code page is a number the system can convert from, such "
       "as -cp932)"},
      {{"d", "good.zip", "-mt", "2000", "x"},
       kDepakBadCommandLine,
       "unknown switch: -mt2000 (the thread count is a number, -mt1 to -mt1024)"},
      {{"l", "good.zip", "-mt2"},
       kDepakBadCommandLine,
       "switch does not apply to this command: -mt2"},
      {{"x", "good.zip", "-o"}, kDepakBadCommandLine, "missing folder after switch: -o"},
      {{"x", "good.zip", "-u"}, kDepakBadCommandLine, "switch does not apply to this command: -u"},
      {{"d", "good.zip", "-FS", "x"},
       kDepakBadCommandLine,
       "switch does not apply to this command: -FS"},
      {{"l", "good.zip", "-r-"},
       kDepakBadCommandLine,
       "switch does not apply to this command: -r-"},
      {{"a", "new.zip", "-r", "file.txt"}, kDepakBadCommandLine, "unknown switch: -r"},
      {{"t", "good.zip", "-x"}, kDepakBadCommandLine, "missing pattern after switch: -x"},
      {{"a", "new.zip", "-u", "-f", "file.txt"},
       kDepakBadCommandLine,
       "conflicting switch: -f (give one of -u, -f and -FS)"},
      {{}, kDepakBadCommandLine, "missing command letter"},
      {{"l"}, kDepakBadCommandLine, "missing archive name"},
      {{"a", "new.zip"}, kDepakBadCommandLine, "missing names of files to add"},
      {{"d", "good.zip"}, kDepakBadCommandLine, "missing patterns of entries to delete"},
      {{"l", "'good.zip"}, kDepakBadCommandLine, "unterminated quote in the command line"},
      {{"l", "good.zip", "@"}, kDepakBadCommandLine, "missing list file name after @"},
      {{"l", "missing.zip"}, kDepakArchiveNotFound, "cannot find archive: missing.zip"},
      {{"x", "missing/inner.zip"}, kDepakArchiveNotFound, "cannot find archive: missing/inner.zip"},
      {{"l", "folder"}, kDepakCannotOpenArchive, "cannot open archive: folder (Is a directory)"},
      {{"t", "cut.zip"}, kDepakDamagedArchive, ""},
      {{"l", "notes.txt"}, kDepakUnknownFormat, "not an archive: notes.txt"},
      {{"a", "new.rar", "file.txt"},
       kDepakUnknownFormat,
       "cannot write this format: new.rar" + kSuffixHint},
      {{"d", "good.ZIP.bak", "x"},
       kDepakUnknownFormat,
       "cannot write this format: good.ZIP.bak" + kSuffixHint},
      {{"a", "new.zip", "folder/../file.txt"},
       kDepakRefusedPath,
       "refused name with ..: folder/../file.txt"},
      {{"x", "good.zip", "-o", "notes.txt/sub"}, kDepakCannotWrite, ""},
      {{"a", "new.zip", "missing.txt"}, kDepakCannotReadInput, "cannot find file: missing.txt"},
      // "my notes.txt" given without quotes reaches the engine as two words.
      {{"a", "new.zip", "file.txt", "my", "notes.txt"},
       kDepakCannotReadInput,
       "cannot find file: my (a name with blanks needs single quotes: 'my notes.txt', or a list "
       "file: @LISTFILE)"},
      {{"l", "good.zip", "@nolist"},
       kDepakCannotReadInput,
       "cannot read list file: nolist (No such file or directory)"},
      {{"l", "good.zip", "nothing*"}, kDepakNothingMatched, "no entry matches: nothing*"},
      {{"x", "good.zip"}, kDepakNotOverwritten, "kept existing file: file.txt"},
      {{"x", "good.zip"},
       kDepakNotOverwritten,
       "extracted 0 entries to . (kept 1 existing; -y overwrites)"},
      {{"x", "good.zip", "folder"},
       kDepakNothingMatched,
       "no entry matches: folder (a folder of that name exists; to extract into it, use -o "
       "folder)"},
      // Archives from the wild: folders have no data to read, a bad entry is
      // passed over, warnings and names that are no names are reported.
      {{"t", "folder.rar"}, kDepakOk, "tested 2 entries: no errors"},
      {{"x", "folder.rar", "-o", "wild1"}, kDepakOk, "extracted: testdir/a.txt"},
      {{"t", "unreadable-first.zip"},
       kDepakDamagedArchive,
       "damaged entry: bad.txt (Unsupported ZIP compression method (6: imploded))"},
      {{"x", "unreadable-first.zip", "-o", "wild2"}, kDepakDamagedArchive, "extracted: good.txt"},
      {{"l", "broken-link.lzh"},
       kDepakDamagedArchive,
       "damaged entry: entry 1 (Unknown symlink-name)"},
      {{"x", "broken-link.lzh", "-o", "wild3"}, kDepakDamagedArchive, "extracted: good.txt"},
      {{"t", "damaged-header.tar"},
       kDepakWarnings,
       "warning: damaged-header.tar (Damaged tar archive; read on from the next header)"},
      {{"l", "empty-name.tar"}, kDepakRefusedPath, "refused entry with an empty name: entry 1"},
      {{"t", "undecodable.tar"},
       kDepakWarnings,
       "warning: caf%E9.txt (name neither UTF-8 nor in code page 932, its bytes from 0x80 up kept "
       "as %XX)"},
  };
  // The size is tested before args[1] is read, because the rows {} and {"l"} have no second word.
  for (const ResultCase &row : cases) {
    // A name that is not UTF-8 has no form in a Windows report.
    if (DePakUnderWine() && row.args.size() > 1 && row.args[1] == "undecodable.tar") continue;
    std::string joined;
    for (const std::string &arg : row.args) joined += arg + " ";
    SCOPED_TRACE(joined);
    DePakResult result = RunDePak(dir_, row.args);
    // A failed expectation does not end the loop, so one run shows every row that is wrong.
    EXPECT_EQ(row.result, result.exitStatus) << result.report;
    if (!row.line.empty()) {
      EXPECT_TRUE(HasLine(result.report, row.line)) << result.report;
    }
  }
  // Every row that adds to these names must fail without leaving an archive, including the one
  // where file.txt was readable and only the next word, my, was not found.
  EXPECT_FALSE(FileExists(dir_.Join("new.zip")));
  EXPECT_FALSE(FileExists(dir_.Join("new.rar")));
}

TEST_F(ResultCodeTest, DamageIsReportedWithTheEntryThatHoldsIt) {
  DePakResult test = RunDePak(dir_, {"t", "cut.zip"});
  EXPECT_EQ(kDepakDamagedArchive, test.exitStatus);
  // The text stops at the bracket because the reason that follows it is not fixed here.
  EXPECT_NE(std::string::npos, test.report.find("damaged entry: file.txt (")) << test.report;
  EXPECT_TRUE(HasLine(test.report, "tested 1 entry: errors found")) << test.report;
  // Extracts to a folder of its own, so that the file.txt from SetUp is not in the way and damage
  // is the only failure.
  DePakResult extract = RunDePak(dir_, {"x", "cut.zip", "-o", "out"});
  EXPECT_EQ(kDepakDamagedArchive, extract.exitStatus) << extract.report;
}

TEST_F(ResultCodeTest, TheMostSeriousOfSeveralFailuresWins) {
  WriteTarFixture(dir_.Join("mixed.tar"), {{FixtureEntry::kFile, "file.txt", "kept?\n"},
                                           {FixtureEntry::kFile, "../evil.txt", "evil\n"}});
  // Three failures in one command: file.txt exists already, ../evil.txt leads out of the folder,
  // and z matches nothing. The exit status can carry one of them, the refused path, but the report
  // must still name all three.
  DePakResult refusedAndKept = RunDePak(dir_, {"x", "mixed.tar", "file.txt", "../evil.txt", "z"});
  EXPECT_EQ(kDepakRefusedPath, refusedAndKept.exitStatus) << refusedAndKept.report;
  EXPECT_TRUE(HasLine(refusedAndKept.report, "kept existing file: file.txt"));
  EXPECT_TRUE(HasLine(refusedAndKept.report, "refused path with ..: ../evil.txt"));
  EXPECT_TRUE(HasLine(refusedAndKept.report, "no entry matches: z"));

  // Here file.txt is both damaged in the archive and present in the folder; damage outranks the
  // kept file.
  DePakResult damagedAndKept = RunDePak(dir_, {"x", "cut.zip"});
  EXPECT_EQ(kDepakDamagedArchive, damagedAndKept.exitStatus) << damagedAndKept.report;
}

TEST_F(ResultCodeTest, AFailedRewriteLeavesTheOldArchiveAsItWas) {
  std::string before;
  ASSERT_TRUE(ReadFile(dir_.Join("cut.zip"), &before));
  // Adding to an existing archive has to carry over its old entries, and the one in cut.zip cannot
  // be read whole.
  DePakResult intoDamaged = RunDePak(dir_, {"a", "cut.zip", "notes.txt"});
  EXPECT_EQ(kDepakDamagedArchive, intoDamaged.exitStatus) << intoDamaged.report;
  std::string after;
  ASSERT_TRUE(ReadFile(dir_.Join("cut.zip"), &after));
  EXPECT_EQ(before, after);

  // Nothing to delete: the archive is not even rewritten.
  struct stat old, now;
  ASSERT_EQ(0, stat(dir_.Join("good.zip").c_str(), &old));
  DePakResult nothing = RunDePak(dir_, {"d", "good.zip", "absent.txt"});
  EXPECT_EQ(kDepakNothingMatched, nothing.exitStatus) << nothing.report;
  ASSERT_EQ(0, stat(dir_.Join("good.zip").c_str(), &now));
  // Equal bytes would not prove that nothing was written, since a rewrite could produce the same
  // content. A new file renamed over the old one would have another inode number.
  EXPECT_EQ(old.st_ino, now.st_ino);
}

// A file that cannot be read half-way through the add: run as nobody, for
// whom a mode of 000 holds (root reads anything).
TEST_F(ResultCodeTest, AnUnreadableFileHalfWayLeavesTheOldArchiveAndNoLeftovers) {
  if (DePakUnderWine()) GTEST_SKIP() << "Wine runs every program as the prefix's one user";
  // Replacing good.zip means creating and renaming files in the folder, which takes write
  // permission on the folder itself, not just on the archive.
  ASSERT_EQ(0, chmod(dir_.path().c_str(), 0777));
  ASSERT_EQ(0, chmod(dir_.Join("config").c_str(), 0777));
  WriteFile(dir_.Join("readable.txt"), "readable\n");
  WriteFile(dir_.Join("secret.txt"), "secret\n");
  ASSERT_EQ(0, chmod(dir_.Join("secret.txt").c_str(), 0));
  // Leaves secret.txt as the only file that nobody is denied, so the failure below can have no
  // other cause.
  ASSERT_EQ(0, chmod(dir_.Join("good.zip").c_str(), 0666));
  // SetUp's run left this file behind under the user running the tests. With it gone, nobody can
  // create a new one.
  ASSERT_EQ(0, unlink(dir_.Join("work.txt").c_str()));
  std::string before;
  ASSERT_TRUE(ReadFile(dir_.Join("good.zip"), &before));

  ProcessOptions asNobody;
  asNobody.runAsUser = "nobody";
  // readable.txt comes first, so the add has already taken in one file when it reaches secret.txt.
  DePakResult added = RunDePak(dir_, {"a", "good.zip", "readable.txt", "secret.txt"}, asNobody);
  EXPECT_EQ(kDepakCannotReadInput, added.exitStatus) << added.report << added.errors;
  EXPECT_TRUE(HasLine(added.report, "cannot read file: secret.txt (Permission denied)"))
      << added.report;
  std::string after;
  ASSERT_TRUE(ReadFile(dir_.Join("good.zip"), &after));
  EXPECT_EQ(before, after);
  // A name with .new- in it would be an unfinished new archive left beside the old one.
  for (const auto &item : ReadTree(dir_.path()))
    EXPECT_EQ(std::string::npos, item.first.find(".new-")) << item.first;
}

TEST_F(ResultCodeTest, AnArchiveAddedToItselfIsLeftOut) {
  DePakResult added = RunDePak(dir_, {"a", "self.zip", "."});
  ASSERT_EQ(0, added.exitStatus) << added.report;
  // The first add creates self.zip; by the second it already lies in the folder being added, so it
  // is at once the archive to update and a candidate for input.
  DePakResult again = RunDePak(dir_, {"a", "self.zip", "."});
  ASSERT_EQ(0, again.exitStatus) << again.report;
  DePakResult list = RunDePak(dir_, {"l", "self.zip"});
  EXPECT_EQ(std::string::npos, list.report.find("self.zip")) << list.report;
  EXPECT_EQ(std::string::npos, list.report.find(".new-")) << list.report;
  // Shows that the listing has entries and that other archives are taken in as usual; only the one
  // being written is left out.
  EXPECT_NE(std::string::npos, list.report.find("  good.zip\n")) << list.report;
}

TEST_F(ResultCodeTest, OverwritingNeedsASwitchOrTheLibrarySetting) {
  // Differs from the archived content, so content() tells whether an extraction replaced the file.
  WriteFile(dir_.Join("file.txt"), "local\n");
  auto content = [&] {
    std::string text;
    ReadFile(dir_.Join("file.txt"), &text);
    return text;
  };
  EXPECT_EQ(kDepakNotOverwritten, RunDePak(dir_, {"x", "good.zip"}).exitStatus);
  EXPECT_EQ("local\n", content());
  EXPECT_EQ(0, RunDePak(dir_, {"x", "-y", "good.zip"}).exitStatus);
  EXPECT_EQ(MixedBytes(200 * 1024, 3), content());

  // The extraction with -y has just overwritten the file, so the local text is put back before the
  // setting is tried.
  WriteFile(dir_.Join("file.txt"), "local\n");
  WriteLibrarySettings(dir_, "Overwrite=1\n");
  // -n must win over Overwrite=1. This runs before the plain extraction, which replaces the local
  // text that this check relies on.
  EXPECT_EQ(kDepakNotOverwritten, RunDePak(dir_, {"x", "good.zip", "-n"}).exitStatus);
  EXPECT_EQ("local\n", content());
  EXPECT_EQ(0, RunDePak(dir_, {"x", "good.zip"}).exitStatus);
  EXPECT_EQ(MixedBytes(200 * 1024, 3), content());
}

}  // namespace
