// Names that archives made on older systems hold in a legacy code page (932
// from Japanese Windows, 437 from DOS), with backslashes between folders:
// zips and tars built byte for byte, read as UTF-8 where they are, else in
// the code page of -cpN, of NameCodePage or the default, else kept escaped.
#include <archive.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include "depak/result_codes.h"
#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"
#include "tests/depak/zip_damages.h"
#include "tests/depak/zip_fixture.h"

namespace {

// 資料/古い.txt and 日本/表.bin in code page 932; 表 ends in the byte of a backslash.
const char kOldCp932[] = "\x8e\x91\x97\xbf\\\x8c\xc3\x82\xa2.txt";
const char kTableCp932[] = "\x93\xfa\x96\x7b\\\x95\x5c.bin";
const char kOldName[] = "資料/古い.txt";
const char kTableName[] = "日本/表.bin";
// CAFÉ.TXT in code page 437 (É is 0x90), which is no text in code page 932.
const char kCafeCp437[] = "DOS\\CAF\x90.TXT";

// A deflated entry made on system, its name marked as UTF-8 or not.
ZipFixtureEntry MadeOn(const std::string &name, const std::string &data, uint8_t system,
                       bool utf8 = false) {
  ZipFixtureEntry entry = Entry(name, data, 8, false);
  entry.system = system;
  entry.utf8 = utf8;
  return entry;
}

// The names that l lists, one per line, after the header.
std::vector<std::string> ListedNames(const std::string &report) {
  std::vector<std::string> names;
  size_t rule = report.find("----  ----");
  size_t at = report.find('\n', rule);
  while (at != std::string::npos && report.compare(at + 1, 4, "----") != 0) {
    size_t end = report.find('\n', at + 1);
    std::string line = report.substr(at + 1, end - at - 1);
    size_t name = line.find("+0000  ");
    if (name != std::string::npos) names.push_back(line.substr(name + 7));
    at = end;
  }
  return names;
}

class LegacyNamesTest : public testing::Test {
 protected:
  // A run whose command line and report can carry Japanese names: under Wine,
  // one on a Japanese system.
  DePakResult RunInJapanese(const std::vector<std::string> &args) {
    return RunDePak(dir_, args, OnJapaneseSystem());
  }

  void WriteZip(const std::string &name, const std::vector<ZipFixtureEntry> &entries) {
    WriteFile(dir_.Join(name), BuildZip(entries));
  }

  ScopedTempDir dir_;
};

TEST_F(LegacyNamesTest, ZipNamesAreReadInTheCodePageThatTheCommandOrTheSettingsChoose) {
  WriteZip("japanese.zip", {MadeOn(kOldCp932, "old\n", 0), MadeOn(kTableCp932, "table\n", 0)});
  WriteZip("dos.zip", {MadeOn(kCafeCp437, "cafe\n", 0)});
  WriteZip("utf8.zip", {MadeOn("flag/日本.txt", "f\n", 3, true), MadeOn("bare/日本.txt", "b\n", 3),
                        MadeOn("win\\日本.txt", "w\n", 11)});
  const struct {
    const char *archive;
    std::vector<std::string> switches;
    std::string settings;
    std::vector<std::string> names;
    int result;
  } rows[] = {
      {"japanese.zip", {"-cp932"}, "", {kOldName, kTableName}, kDepakOk},
      {"japanese.zip", {}, "NameCodePage=932\n", {kOldName, kTableName}, kDepakOk},
      {"dos.zip", {"-cp437"}, "", {"DOS/CAFÉ.TXT"}, kDepakOk},
      {"dos.zip", {}, "NameCodePage=437\n", {"DOS/CAFÉ.TXT"}, kDepakOk},
      // Whatever the system's own code page, the setting's is used: 0x90 is no text in 932.
      {"dos.zip", {}, "NameCodePage=932\n", {"DOS/CAF%90.TXT"}, kDepakWarnings},
      // The switch wins over the setting.
      {"dos.zip", {"-cp437"}, "NameCodePage=932\n", {"DOS/CAFÉ.TXT"}, kDepakOk},
      {"dos.zip", {"-cp932"}, "NameCodePage=437\n", {"DOS/CAF%90.TXT"}, kDepakWarnings},
      // Valid UTF-8 is UTF-8, flag or not, whatever the code page.
      {"utf8.zip", {"-cp437"}, "", {"flag/日本.txt", "bare/日本.txt", "win/日本.txt"}, kDepakOk},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(std::string(row.archive) + " " + row.settings);
    WriteLibrarySettings(dir_, row.settings);
    std::vector<std::string> args = {"l", row.archive};
    args.insert(args.end(), row.switches.begin(), row.switches.end());
    // Code page 932 has no É for the report.
    bool western = std::string(row.archive) == "dos.zip";
    DePakResult listed = western ? RunDePak(dir_, args) : RunInJapanese(args);
    EXPECT_EQ(row.result, listed.exitStatus) << listed.report;
    EXPECT_EQ(row.names, ListedNames(listed.report)) << listed.report;
  }
  WriteLibrarySettings(dir_, "");
}

// Without a choice, names are read in 932 on Linux and in the OEM code page
// on Windows, which is 932 on a Japanese system, where they were written.
TEST_F(LegacyNamesTest, AJapaneseZipReadsWithoutAChoiceOnAJapaneseSystem) {
  WriteZip("japanese.zip", {MadeOn(kOldCp932, "old\n", 0), MadeOn(kTableCp932, "table\n", 0)});
  DePakResult extracted = RunInJapanese({"x", "japanese.zip", "-o", "out"});
  ASSERT_EQ(kDepakOk, extracted.exitStatus) << extracted.report;
  EXPECT_EQ((FileTree{{"資料/", ""}, {kOldName, "old\n"}, {"日本/", ""}, {kTableName, "table\n"}}),
            ReadTree(dir_.Join("out")));
}

TEST_F(LegacyNamesTest, AJapaneseZipExtractsUnderItsNamesAndPatternsAndDeleteSeeThem) {
  WriteZip("japanese.zip", {MadeOn(kOldCp932, "old\n", 0), MadeOn(kTableCp932, "table\n", 0)});
  DePakResult extracted = RunInJapanese({"x", "japanese.zip", "-cp932", "-o", "all"});
  ASSERT_EQ(kDepakOk, extracted.exitStatus) << extracted.report;
  EXPECT_TRUE(HasLine(extracted.report, std::string("extracted: ") + kOldName)) << extracted.report;
  EXPECT_EQ((FileTree{{"資料/", ""}, {kOldName, "old\n"}, {"日本/", ""}, {kTableName, "table\n"}}),
            ReadTree(dir_.Join("all")));

  DePakResult chosen = RunInJapanese({"x", "japanese.zip", "-cp932", "-o", "one", "日本/*"});
  ASSERT_EQ(kDepakOk, chosen.exitStatus) << chosen.report;
  EXPECT_EQ((FileTree{{"日本/", ""}, {kTableName, "table\n"}}), ReadTree(dir_.Join("one")));

  DePakResult deleted = RunInJapanese({"d", "japanese.zip", "-cp932", kOldName});
  ASSERT_EQ(kDepakOk, deleted.exitStatus) << deleted.report;
  EXPECT_TRUE(HasLine(deleted.report, std::string("deleted: ") + kOldName)) << deleted.report;
  DePakResult left = RunInJapanese({"l", "japanese.zip", "-cp932"});
  EXPECT_EQ(std::vector<std::string>{kTableName}, ListedNames(left.report)) << left.report;
}

// Only DOS and Windows archivers separate folders with a backslash; on Unix
// it is a character of the name, which l shows as two.
TEST_F(LegacyNamesTest, ABackslashSeparatesFoldersInZipEntriesMadeOnDosAndWindows) {
  const struct {
    uint8_t system;
    const char *listed;
  } rows[] = {
      {0, "dir/file.txt"}, {11, "dir/file.txt"}, {14, "dir/file.txt"}, {3, "dir\\\\file.txt"}};
  for (const auto &row : rows) {
    SCOPED_TRACE(static_cast<int>(row.system));
    WriteZip("made.zip", {MadeOn("dir\\file.txt", "data\n", row.system)});
    DePakResult listed = RunDePak(dir_, {"l", "made.zip"});
    EXPECT_EQ(kDepakOk, listed.exitStatus) << listed.report;
    EXPECT_EQ(std::vector<std::string>{row.listed}, ListedNames(listed.report)) << listed.report;
  }
}

// A zip update that copies the old entries byte for byte finds them by their
// names as read, so the name given replaces or deletes the one entry.
TEST_F(LegacyNamesTest, UpdatesOfAZipMadeOnWindowsMatchItsNamesAsRead) {
  ASSERT_EQ(0, mkdir(dir_.Join("dir").c_str(), 0755));
  WriteFile(dir_.Join("dir/file.txt"), "new\n");
  WriteZip("windows.zip", {MadeOn("dir\\file.txt", "old\n", 11), MadeOn("keep.txt", "keep\n", 11)});
  DePakResult added = RunDePak(dir_, {"a", "windows.zip", "dir/file.txt"});
  ASSERT_EQ(kDepakOk, added.exitStatus) << added.report;
  EXPECT_TRUE(HasLine(added.report, "replaced: dir/file.txt")) << added.report;
  DePakResult listed = RunDePak(dir_, {"l", "windows.zip"});
  EXPECT_EQ((std::vector<std::string>{"keep.txt", "dir/file.txt"}), ListedNames(listed.report))
      << listed.report;
  ProcessResult tested = RunTool(dir_, {"/usr/bin/unzip", "-tq", "windows.zip"});
  EXPECT_EQ(0, tested.exitStatus) << tested.standardOutput;

  WriteZip("windows.zip", {MadeOn("dir\\file.txt", "old\n", 11), MadeOn("keep.txt", "keep\n", 11)});
  DePakResult deleted = RunDePak(dir_, {"d", "windows.zip", "dir/file.txt"});
  ASSERT_EQ(kDepakOk, deleted.exitStatus) << deleted.report;
  listed = RunDePak(dir_, {"l", "windows.zip"});
  EXPECT_EQ(std::vector<std::string>{"keep.txt"}, ListedNames(listed.report)) << listed.report;

  // -u compares with the old entry of the name as read: a file older than it is left out.
  std::string zip =
      BuildZip({MadeOn("dir\\file.txt", "old\n", 11), MadeOn("keep.txt", "keep\n", 11)});
  WriteFile(dir_.Join("windows.zip"), zip);
  struct timeval longAgo[2] = {{1262304000, 0}, {1262304000, 0}};  // 2010, before the entry's 2025
  ASSERT_EQ(0, utimes(dir_.Join("dir/file.txt").c_str(), longAgo));
  DePakResult updated = RunDePak(dir_, {"a", "-u", "windows.zip", "dir/file.txt"});
  ASSERT_EQ(kDepakOk, updated.exitStatus) << updated.report;
  std::string now;
  ASSERT_TRUE(ReadFile(dir_.Join("windows.zip"), &now));
  EXPECT_TRUE(now == zip) << updated.report;
}

// Bytes that are neither UTF-8 nor text in the code page: the name is kept
// with those bytes as %XX, with a warning, and the entry is still extracted.
TEST_F(LegacyNamesTest, ANameTheCodePageCannotReadIsKeptEscapedWithAWarning) {
  WriteZip("unreadable.zip", {MadeOn("bad\xff\xfe.txt", "bad\n", 0)});
  DePakResult extracted = RunDePak(dir_, {"x", "unreadable.zip", "-cp932", "-o", "out"});
  EXPECT_EQ(kDepakWarnings, extracted.exitStatus) << extracted.report;
  EXPECT_TRUE(HasLine(extracted.report,
                      "warning: bad%FF%FE.txt (name neither UTF-8 nor in code page 932, its bytes "
                      "from 0x80 up kept as %XX)"))
      << extracted.report;
  EXPECT_EQ((FileTree{{"bad%FF%FE.txt", "bad\n"}}), ReadTree(dir_.Join("out")));
}

// Tar and cpio headers carry no character set: the same rule holds, without
// the backslash, which is a character of the name there.
TEST_F(LegacyNamesTest, TarAndCpioNamesAreReadInTheCodePage) {
  std::vector<FixtureEntry> entries = {{FixtureEntry::kFile, kOldCp932, "old\n"},
                                       {FixtureEntry::kFile, "plain/日本.txt", "utf8\n"}};
  for (int format : {ARCHIVE_FORMAT_TAR_USTAR, ARCHIVE_FORMAT_CPIO_POSIX}) {
    SCOPED_TRACE(format);
    WriteArchiveFixture(dir_.Join("old.tar"), format, entries);
    DePakResult listed = RunInJapanese({"l", "old.tar", "-cp932"});
    EXPECT_EQ(kDepakOk, listed.exitStatus) << listed.report;
    // l shows the backslash doubled.
    EXPECT_EQ((std::vector<std::string>{"資料\\\\古い.txt", "plain/日本.txt"}),
              ListedNames(listed.report))
        << listed.report;
  }
}

}  // namespace
