// Archives written with several compression threads are the standard
// streams that other tools read: each format made with -mt4 is tested and
// extracted by its own tool and by bsdtar, and gives back the tree.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <random>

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

  // The blocks of an xz stream, as xz counts them; -1 when it cannot.
  int XzBlocks(const std::string &archive) {
    std::string list = Tool({"/usr/bin/xz", "--robot", "--list", archive}).standardOutput;
    size_t at = list.find("\ntotals\t");
    EXPECT_NE(std::string::npos, at) << list;
    if (at == std::string::npos) return -1;
    // totals <streams> <blocks> ...
    size_t start = list.find('\t', list.find('\t', at + 1) + 1) + 1;
    return std::stoi(list.substr(start));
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
  EXPECT_GE(XzBlocks("four.tar.xz"), 3);
  EXPECT_EQ(1, XzBlocks("one.tar.xz"));
}

// Without -mt or a level, a writing command's default memory bound holds
// several xz threads at xz's own level 6 (blocks of 24 MiB): the threads'
// bound is not squeezed by the worker's own.
TEST_F(ThreadedFormatsTest, XzAtItsDefaultLevelGetsSeveralThreadsWithinTheDefaultBound) {
  std::mt19937 random(6);
  std::string pattern(4096, '\0');
  for (char &byte : pattern) byte = static_cast<char>(random());
  ASSERT_EQ(0, mkdir(dir_.Join("big").c_str(), 0755));
  {
    std::ofstream large(dir_.Join("big/data.bin"), std::ios::binary);
    for (int i = 0; i < 60 * 256; ++i) large << pattern;
    ASSERT_TRUE(large.good());
  }
  DePakResult made = RunDePak(dir_, {"a", "big.tar.xz", "big"});
  ASSERT_EQ(0, made.exitStatus) << made.report;
  EXPECT_GE(XzBlocks("big.tar.xz"), 2);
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

// Random bytes: zstd stores them in raw blocks, where a changed byte still
// decodes and only the frame's check sum shows it.
std::string RandomBytes(size_t size) {
  std::mt19937 random(23);
  std::string bytes(size, '\0');
  for (char &byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

void FlipMiddleByte(const std::string &path) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekg(0, std::ios::end);
  std::streamoff middle = file.tellg() / 2;
  file.seekg(middle);
  char byte = 0;
  file.get(byte);
  file.seekp(middle);
  file.put(static_cast<char>(byte ^ 0x40));
  ASSERT_TRUE(file.good()) << path;
}

// Every frame of our tar.zst, from one thread or several, ends with zstd's
// check sum, so a changed byte that still decodes is damage (3); the same
// change in a tar.zst without check sums passes unseen.
TEST(TarZstCheckSumTest, AChangedByteIsDamageWhereAFrameWithoutCheckSumPasses) {
  ScopedTempDir dir;
  ASSERT_EQ(0, mkdir((dir.path() + "/tree").c_str(), 0755));
  MakeTree(dir.path() + "/tree", {{"random.bin", RandomBytes(2 * 1024 * 1024)}});
  ASSERT_EQ(0, RunDePak(dir, {"a", "plain.tar", "tree"}).exitStatus);
  ASSERT_EQ(0, RunTool(dir, {"/usr/bin/zstd", "-q", "--no-check", "plain.tar", "-o",
                             "unchecked.tar.zst"})
                   .exitStatus);
  FlipMiddleByte(dir.path() + "/unchecked.tar.zst");
  EXPECT_EQ(0, RunDePak(dir, {"t", "unchecked.tar.zst"}).exitStatus);
  for (const char *threads : {"-mt1", "-mt4"}) {
    SCOPED_TRACE(threads);
    std::string archive = std::string("ours") + threads + ".tar.zst";
    ASSERT_EQ(0, RunDePak(dir, {"a", threads, archive, "tree"}).exitStatus);
    std::string list = RunTool(dir, {"/usr/bin/zstd", "-lv", archive}).standardOutput;
    EXPECT_NE(std::string::npos, list.find("Check: XXH64")) << list;
    ASSERT_EQ(0, RunDePak(dir, {"t", archive}).exitStatus);
    FlipMiddleByte(dir.path() + "/" + archive);
    DePakResult tested = RunDePak(dir, {"t", archive});
    EXPECT_EQ(3, tested.exitStatus) << tested.report;
    EXPECT_EQ(3, RunDePak(dir, {"x", "-o", "out", archive}).exitStatus);
  }
}

}  // namespace
