// Our own 7z writer, read back by 7z, by bsdtar and by our own engine: UTF-8
// names (with characters outside the BMP), empty files and folders, a
// symbolic link, a mode, a time, a file over several LZMA2 blocks and many
// small files, at each kind of level and with one thread or several.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <string>
#include <vector>

#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"

namespace {

const long kOldTime = 1000000000;  // 2001-09-09

class SevenZipWriterTest : public testing::Test {
 protected:
  void SetUp() override {
    tree_ = {
        {"docs/", ""},
        {"docs/readme.txt", "read me\n"},
        {"empty folder/", ""},
        {"empty.dat", ""},
        {"\xE6\x97\xA5\xE6\x9C\xAC/", ""},
        {"\xE6\x97\xA5\xE6\x9C\xAC/\xE5\x90\x8D\xE5\x89\x8D.txt", "\xC3\xBC\n"},
        {"emoji \xF0\x9F\x98\x80.txt", "smile\n"},
        // Over a block at level 1 (1 MB blocks) with several threads.
        {"large.bin", MixedBytes(3 * 1024 * 1024 + 99, 17)},
    };
    for (int i = 0; i < 300; ++i)
      tree_["many/f" + std::to_string(i) + ".c"] = "int f" + std::to_string(i) + ";\n";
    tree_["many/"] = "";
    ASSERT_EQ(0, mkdir(dir_.Join("tree").c_str(), 0755));
    MakeTree(dir_.Join("tree"), tree_);
    ASSERT_EQ(0, symlink("docs/readme.txt", dir_.Join("tree/link").c_str()));
    ASSERT_EQ(0, chmod(dir_.Join("tree/docs/readme.txt").c_str(), 0640));
    struct utimbuf times = {kOldTime, kOldTime};
    ASSERT_EQ(0, utime(dir_.Join("tree/docs/readme.txt").c_str(), &times));
  }

  // The tree that a reader extracted into folder, its link checked as a link.
  void ExpectTreeIn(const std::string &folder) {
    FileTree expected = UnderFolder("tree", tree_);
    expected["tree/link"] = tree_["docs/readme.txt"];  // read through the link
    EXPECT_EQ(expected, ReadTree(dir_.Join(folder)));
    char target[64] = {};
    ASSERT_GT(readlink(dir_.Join(folder + "/tree/link").c_str(), target, sizeof target - 1), 0)
        << "no link in " << folder;
    EXPECT_STREQ("docs/readme.txt", target);
    struct stat info;
    ASSERT_EQ(0, stat(dir_.Join(folder + "/tree/docs/readme.txt").c_str(), &info));
    EXPECT_EQ(0640u, info.st_mode & 07777) << folder;
    EXPECT_EQ(kOldTime, info.st_mtime) << folder;
  }

  ScopedTempDir dir_;
  FileTree tree_;
};

TEST_F(SevenZipWriterTest, EveryLevelAndThreadCountIsReadBy7zBsdtarAndUs) {
  const struct {
    std::vector<std::string> switches;
    const char *method;
  } cases[] = {
      // The default level's 32 MB dictionary shrinks to the data (3.2 MB: 4 MB).
      {{"-mt1"}, "LZMA2:22"},
      {{"-mt4"}, "LZMA2:22"},
      {{"-mt1", "-m1"}, "LZMA2:18"},
      {{"-mt4", "-m1"}, "LZMA2:18"},
      {{"-mt4", "-m3"}, "LZMA2:22"},
      {{"-mt2", "-m9"}, "LZMA2:22"},
      {{"-mt4", "-m0"}, "Copy"},
  };
  for (const auto &c : cases) {
    std::string label;
    for (const std::string &one : c.switches) label += one;
    SCOPED_TRACE(label);
    std::string archive = "ours" + label + ".7z";
    std::vector<std::string> args = {"a"};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    args.insert(args.end(), {archive, "tree"});
    DePakResult made = RunDePak(dir_, args);
    ASSERT_EQ(0, made.exitStatus) << made.report;
    RunTool(dir_, {"/usr/bin/7z", "t", archive});
    std::string listing = RunTool(dir_, {"/usr/bin/7z", "l", "-slt", archive}).standardOutput;
    EXPECT_NE(std::string::npos, listing.find("Method = " + std::string(c.method))) << listing;
    ExtractedByTool(dir_, {"/usr/bin/7z", "x", "-oby7z", archive}, "by7z");
    ExpectTreeIn("by7z");
    ExtractedByTool(dir_, {"/usr/bin/bsdtar", "-xf", archive, "-C", "bybsdtar"}, "bybsdtar");
    ExpectTreeIn("bybsdtar");
    EXPECT_EQ(0, RunDePak(dir_, {"t", archive}).exitStatus);
    ASSERT_EQ(0, mkdir(dir_.Join("byus").c_str(), 0755));
    DePakResult extracted = RunDePak(dir_, {"x", "-o", "byus", archive});
    EXPECT_EQ(0, extracted.exitStatus) << extracted.report;
    ExpectTreeIn("byus");
    RunTool(dir_, {"/bin/rm", "-rf", "by7z", "bybsdtar", "byus"});
  }
}

// An archive of empty entries alone has no folder of data; one of no
// entries (all deleted) is a bare signature header.
TEST_F(SevenZipWriterTest, ArchivesWithoutDataAreRead) {
  ASSERT_EQ(0, RunDePak(dir_, {"a", "empty.7z", "'tree/empty folder'", "tree/empty.dat"}).exitStatus);
  RunTool(dir_, {"/usr/bin/7z", "t", "empty.7z"});
  EXPECT_EQ(FileTree({{"tree/", ""}, {"tree/empty folder/", ""}, {"tree/empty.dat", ""}}),
            ExtractedByTool(dir_, {"/usr/bin/bsdtar", "-xf", "empty.7z", "-C", "out"}, "out"));
  DePakResult deleted = RunDePak(dir_, {"d", "empty.7z", "'tree/empty folder'", "tree/empty.dat"});
  ASSERT_EQ(0, deleted.exitStatus) << deleted.report;
  RunTool(dir_, {"/usr/bin/7z", "t", "empty.7z"});
  EXPECT_EQ(FileTree(), ExtractedByTool(dir_, {"/usr/bin/bsdtar", "-xf", "empty.7z", "-C", "none"},
                                        "none"));
}

}  // namespace
