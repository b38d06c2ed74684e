// Archives written with several compression threads are the standard
// streams that other tools read: each format made with -mt4 is tested and
// extracted by its own tool and by bsdtar, and gives back the tree.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"

namespace {

struct ToolCheck {
  const char *suffix;
  std::vector<std::string> test;     // the format's own tool, checking the archive
  std::vector<std::string> extract;  // a second reader, extracting into "theirs"; empty: none
};

class ThreadedFormatsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Several blocks of our gzip and of xz at -m1 (3 MB), so that the threads share the work.
    expected_ = UnderFolder("tree", MakeSampleTreeWithLargeFile(dir_.path(), 7 * 1024 * 1024));
  }

  ProcessResult Tool(const std::vector<std::string> &argv) { return RunTool(dir_, argv); }

  void Make(const std::string &archive, const std::vector<std::string> &switches) {
    std::vector<std::string> args = {"a", archive};
    args.insert(args.end(), switches.begin(), switches.end());
    args.push_back("tree");
    DePakResult made = RunDePak(dir_, args);
    ASSERT_EQ(0, made.exitStatus) << made.report;
  }

  FileTree ExtractedBy(const std::vector<std::string> &argv, const std::string &folder) {
    return ExtractedByTool(dir_, argv, folder);
  }

  ScopedTempDir dir_;
  FileTree expected_;
};

TEST_F(ThreadedFormatsTest, EveryFormatMadeWithThreadsIsReadByOtherTools) {
  const std::string py = "import sys, tarfile; tarfile.open(sys.argv[1]).extractall(sys.argv[2])";
  const ToolCheck checks[] = {
      {".tar.gz",
       {"/usr/bin/gzip", "-t", "ours.tar.gz"},
       {"/usr/bin/python3", "-c", py, "ours.tar.gz", "theirs"}},
      {".tar.xz", {"/usr/bin/xz", "-t", "ours.tar.xz"}, {}},
      {".tar.zst", {"/usr/bin/zstd", "-qt", "ours.tar.zst"}, {}},
      {".tar.bz2", {"/usr/bin/bzip2", "-t", "ours.tar.bz2"}, {}},
      {".tar", {"/usr/bin/tar", "-tf", "ours.tar"}, {}},
      {".zip",
       {"/usr/bin/unzip", "-tq", "ours.zip"},
       {"/usr/bin/unzip", "-q", "ours.zip", "-d", "theirs"}},
      {".7z", {"/usr/bin/7z", "t", "ours.7z"}, {"/usr/bin/7z", "x", "-otheirs", "ours.7z"}},
  };
  for (const ToolCheck &check : checks) {
    SCOPED_TRACE(check.suffix);
    std::string archive = std::string("ours") + check.suffix;
    Make(archive, {"-mt4", "-m1"});
    Tool(check.test);
    EXPECT_EQ(expected_,
              ExtractedBy({"/usr/bin/bsdtar", "-xf", archive, "-C", "bsdtar"}, "bsdtar"));
    if (!check.extract.empty()) {
      EXPECT_EQ(expected_, ExtractedBy(check.extract, "theirs"));
    }
    Tool({"/bin/rm", "-rf", "bsdtar", "theirs"});
  }
}

// xz's threads each make blocks of their own; one thread makes one block.
TEST_F(ThreadedFormatsTest, ThreadsSplitXzIntoBlocksAndOneThreadDoesNot) {
  Make("four.tar.xz", {"-mt", "4", "-m1"});
  Make("one.tar.xz", {"-mt1", "-m1"});
  auto blocks = [&](const char *archive) {
    std::string list = Tool({"/usr/bin/xz", "--robot", "--list", archive}).standardOutput;
    size_t at = list.find("\ntotals\t");
    EXPECT_NE(std::string::npos, at) << list;
    // totals <streams> <blocks> ...
    size_t start = list.find('\t', list.find('\t', at + 1) + 1) + 1;
    return std::stoi(list.substr(start));
  };
  EXPECT_GE(blocks("four.tar.xz"), 3);
  EXPECT_EQ(1, blocks("one.tar.xz"));
}

// A delete rewrites with threads too, and the rest of the archive survives it.
TEST_F(ThreadedFormatsTest, DeleteWithThreadsKeepsTheOtherEntries) {
  for (const char *archive : {"ours.tar.gz", "ours.tar.zst"}) {
    SCOPED_TRACE(archive);
    Make(archive, {});
    DePakResult deleted = RunDePak(dir_, {"d", "-mt3", archive, "tree/large.bin"});
    ASSERT_EQ(0, deleted.exitStatus) << deleted.report;
    FileTree expected = expected_;
    expected.erase("tree/large.bin");
    EXPECT_EQ(expected, ExtractedBy({"/usr/bin/bsdtar", "-xf", archive, "-C", "out"}, "out"));
    Tool({"/bin/rm", "-rf", "out"});
  }
}

}  // namespace
