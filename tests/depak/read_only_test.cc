// Read-only archives and files are kept on Windows: the system refuses to
// replace them, and where it does not (Wine renames over them) the library's
// own check of the attribute does. Wine shows a file without write bits as
// read-only, whoever runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "depak/result_codes.h"
#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"

namespace {

const char kNoAttribute[] = "Linux replaces a file without write bits; the attribute is Windows'";

struct ReadOnlyUpdate {
  const char *archive;
  std::vector<std::string> command;
};

TEST(ReadOnlyOnWindows, AnUpdateKeepsAReadOnlyArchiveAndReportsNothingAsAdded) {
  if (!DePakUnderWine()) GTEST_SKIP() << kNoAttribute;
  const ReadOnlyUpdate cases[] = {
      {"kept.zip", {"a", "kept.zip", "new.txt"}},
      {"kept.tar", {"a", "kept.tar", "new.txt"}},  // a plain tar is appended to in place
      {"kept.7z", {"d", "kept.7z", "old.txt"}},
  };
  for (const ReadOnlyUpdate &c : cases) {
    SCOPED_TRACE(c.archive);
    ScopedTempDir dir;
    WriteFile(dir.Join("old.txt"), "old\n");
    WriteFile(dir.Join("new.txt"), "new\n");
    ASSERT_EQ(0, RunDePak(dir, {"a", c.archive, "old.txt"}).exitStatus);
    std::string before, after;
    ASSERT_TRUE(ReadFile(dir.Join(c.archive), &before));
    ASSERT_EQ(0, chmod(dir.Join(c.archive).c_str(), 0444));
    DePakResult result = RunDePak(dir, c.command);
    EXPECT_EQ(kDepakCannotWrite, result.exitStatus) << result.report;
    EXPECT_EQ(std::string::npos, result.report.find("added")) << result.report;
    EXPECT_NE(std::string::npos, result.report.find("Permission denied")) << result.report;
    ASSERT_TRUE(ReadFile(dir.Join(c.archive), &after));
    EXPECT_EQ(before, after);
    struct stat info;
    ASSERT_EQ(0, stat(dir.Join(c.archive).c_str(), &info));
    EXPECT_EQ(0444u, info.st_mode & 0777);
  }
}

TEST(ReadOnlyOnWindows, ExtractionWithOverwriteKeepsAReadOnlyFileOfTheUsers) {
  if (!DePakUnderWine()) GTEST_SKIP() << kNoAttribute;
  ScopedTempDir dir;
  WriteTarFixture(dir.Join("files.tar"), {{FixtureEntry::kFile, "mine.txt", "archived\n"},
                                          {FixtureEntry::kFile, "other.txt", "archived\n"}});
  ASSERT_EQ(0, mkdir(dir.Join("dest").c_str(), 0755));
  WriteFile(dir.Join("dest/mine.txt"), "the user's\n");
  WriteFile(dir.Join("dest/other.txt"), "writable\n");
  ASSERT_EQ(0, chmod(dir.Join("dest/mine.txt").c_str(), 0444));
  DePakResult result = RunDePak(dir, {"x", "-y", "files.tar", "-odest"});
  EXPECT_EQ(kDepakCannotWrite, result.exitStatus) << result.report;
  EXPECT_NE(std::string::npos, result.report.find("mine.txt (Permission denied)")) << result.report;
  EXPECT_EQ((FileTree{{"mine.txt", "the user's\n"}, {"other.txt", "archived\n"}}),
            ReadTree(dir.Join("dest")));
}

}  // namespace
