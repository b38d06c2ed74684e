// A zip made with several threads (whole entries compressed in parallel) is
// byte for byte the zip that one thread writes through libarchive, at every
// level, for a new archive and for an update, also when a file is too large
// for the memory bound; other tools read its tree back; and a file whose
// size changes while it is added fails the command in both ways of writing.
// A test whose threads check a zip's entries stops on a signal as any work does.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "depak/result_codes.h"
#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"
#include "tests/depak/zip_fixture.h"
#include "tests/support/folder_entries.h"

namespace {

const char kPythonExtract[] =
    "import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])";

// Many files, so that entries finish out of order in the workers: sizes from
// empty to several deflate blocks, text and random, with UTF-8 names.
FileTree ManyFiles() {
  FileTree tree = SampleTree();
  for (int i = 0; i < 120; ++i) {
    std::string folder = "src" + std::to_string(i % 7) + "/";
    tree[folder] = "";
    size_t size = static_cast<size_t>(i * i * 37 % 90000);
    tree[folder + "f" + std::to_string(i) + ".txt"] =
        i % 3 == 0 ? MixedBytes(size, static_cast<unsigned>(i)) : std::string(size, 'a' + i % 26);
  }
  tree["caf\xc3\xa9/na\xc3\xafve.txt"] = "utf-8 name\n";
  tree["caf\xc3\xa9/"] = "";
  return tree;
}

class ZipParallelTest : public testing::Test {
 protected:
  void SetUp() override {
    expected_ = UnderFolder("tree", ManyFiles());
    MakeTree(dir_.path(), expected_);
    SettleAccessTimes();
  }

  // Entries hold access times: the first read of a new file moves its own
  // (relatime), later reads do not, so every archive sees the same ones.
  void SettleAccessTimes() { ReadTree(dir_.Join("tree")); }

  ProcessResult Tool(const std::vector<std::string> &argv) { return RunTool(dir_, argv); }

  std::string Make(const std::string &archive, const std::vector<std::string> &switches,
                   const std::vector<std::string> &names = {"tree"}) {
    std::vector<std::string> args = {"a"};
    args.insert(args.end(), switches.begin(), switches.end());
    args.push_back(archive);
    args.insert(args.end(), names.begin(), names.end());
    DePakResult made = RunDePak(dir_, args);
    EXPECT_EQ(0, made.exitStatus) << made.report;
    std::string bytes;
    EXPECT_TRUE(ReadFile(dir_.Join(archive), &bytes));
    return bytes;
  }

  FileTree ExtractedBy(const std::vector<std::string> &argv, const std::string &folder) {
    return ExtractedByTool(dir_, argv, folder);
  }

  ScopedTempDir dir_;
  FileTree expected_;
};

TEST_F(ZipParallelTest, ThreadsWriteTheBytesOfOneThreadAtEveryLevel) {
  // A name that is not UTF-8 is stored as bytes without the UTF-8 flag; a link as a link.
  WriteFile(dir_.Join("tree/bad\xff.txt"), "bytes\n");
  ASSERT_EQ(0, symlink("docs/readme.txt", dir_.Join("tree/link").c_str()));
  SettleAccessTimes();
  for (const char *level : {"", "-m0", "-m1", "-m9"}) {
    SCOPED_TRACE(*level ? level : "default level");
    std::vector<std::string> switches;
    if (*level) switches.push_back(level);
    auto with = [&](const char *threads) {
      std::vector<std::string> all = switches;
      all.push_back(threads);
      return all;
    };
    const std::string one = Make("one.zip", with("-mt1"));
    ASSERT_GT(one.size(), 1000u);
    EXPECT_TRUE(one == Make("four.zip", with("-mt4"))) << "-mt4 differs from -mt1";
    EXPECT_TRUE(one == Make("many.zip", with("-mt16"))) << "-mt16 differs from -mt1";
    for (const char *archive : {"one.zip", "four.zip", "many.zip"})
      unlink(dir_.Join(archive).c_str());
  }
}

TEST_F(ZipParallelTest, TheReportKeepsTheWalksOrder) {
  DePakResult one = RunDePak(dir_, {"a", "-mt1", "again-one.zip", "tree"});
  DePakResult four = RunDePak(dir_, {"a", "-mt4", "again-four.zip", "tree"});
  ASSERT_EQ(0, four.exitStatus) << four.report;
  auto withoutSummary = [](std::string report) { return report.substr(0, report.rfind("added ")); };
  EXPECT_EQ(withoutSummary(one.report), withoutSummary(four.report));
  EXPECT_TRUE(HasLine(four.report, "added: tree/src3/f108.txt")) << four.report;
}

TEST_F(ZipParallelTest, AnUpdateAddsWithThreadsTheBytesOfOneThread) {
  ASSERT_EQ(0, mkdir(dir_.Join("more").c_str(), 0755));
  MakeTree(dir_.Join("more"), SampleTree());
  ReadTree(dir_.Join("more"));
  for (const char *archive : {"one.zip", "four.zip"}) Make(archive, {"-mt1"}, {"tree/docs"});
  const std::string one = Make("one.zip", {"-mt1"}, {"more", "tree"});
  EXPECT_TRUE(one == Make("four.zip", {"-mt4"}, {"more", "tree"}));
  FileTree expected = expected_;
  for (const auto &item : UnderFolder("more", SampleTree())) expected.insert(item);
  EXPECT_EQ(expected, ExtractedBy({"/usr/bin/unzip", "-q", "four.zip", "-d", "out"}, "out"));
}

TEST_F(ZipParallelTest, OtherToolsReadTheTreeBack) {
  Make("ours.zip", {"-mt4"});
  Tool({"/usr/bin/unzip", "-tq", "ours.zip"});
  EXPECT_EQ(expected_, ExtractedBy({"/usr/bin/unzip", "-q", "ours.zip", "-d", "unzip"}, "unzip"));
  EXPECT_EQ(expected_,
            ExtractedBy({"/usr/bin/bsdtar", "-xf", "ours.zip", "-C", "bsdtar"}, "bsdtar"));
  EXPECT_EQ(expected_, ExtractedBy({"/usr/bin/python3", "-c", kPythonExtract, "ours.zip", "python"},
                                   "python"));
}

// Under a 256 MB worker the bound is a quarter of what is left, some 50 MB:
// a 24 MB file is more than a quarter of that and goes straight into the
// archive from the writing thread, between entries that the workers made.
TEST_F(ZipParallelTest, AFileTooLargeToHoldIsWrittenInItsPlace) {
  WriteLibrarySettings(dir_, "MemoryLimitMB=256\n");
  WriteFile(dir_.Join("tree/docs/huge.bin"), MixedBytes(24 << 20, 3));
  SettleAccessTimes();
  const std::string one = Make("one.zip", {"-mt1"});
  EXPECT_TRUE(one == Make("four.zip", {"-mt4"}));
  Tool({"/usr/bin/unzip", "-tq", "four.zip"});
}

// More entries than the 16-bit counts of a plain zip hold: the archive is
// written in one thread by libarchive, with zip64's end records, and tools
// count every entry.
TEST_F(ZipParallelTest, MoreEntriesThanAPlainZipHoldsAreWrittenAsZip64) {
  const int files = 65536;
  ASSERT_EQ(0, mkdir(dir_.Join("many").c_str(), 0755));
  for (int i = 0; i < files; ++i) WriteFile(dir_.Join("many/" + std::to_string(i)), "");
  Make("many.zip", {"-mt4"}, {"many"});
  std::string count =
      Tool({"/usr/bin/python3", "-c",
            "import sys, zipfile; print(len(zipfile.ZipFile(sys.argv[1]).namelist()))", "many.zip"})
          .standardOutput;
  EXPECT_EQ(std::to_string(files + 1) + "\n", count);
  Tool({"/usr/bin/unzip", "-tq", "many.zip"});
}

// /proc and /sys files announce one size and hold another: the entry would
// not be the file, so the add fails and leaves no archive, in either writer.
TEST_F(ZipParallelTest, AFileWhoseSizeIsNotItsContentFailsTheAdd) {
  struct SizeCase {
    const char *path;
    const char *line;
  };
  const SizeCase cases[] = {
      {"/proc/version", "cannot read file: /proc/version (file grew while read)"},
      {"/sys/kernel/mm/transparent_hugepage/enabled",
       "cannot read file: /sys/kernel/mm/transparent_hugepage/enabled (file shrank while read)"},
  };
  for (const SizeCase &c : cases) {
    struct stat info;
    ASSERT_EQ(0, stat(c.path, &info)) << c.path;
    for (const char *threads : {"-mt1", "-mt4"}) {
      SCOPED_TRACE(std::string(c.path) + " " + threads);
      DePakResult added = RunDePak(dir_, {"a", threads, "sizes.zip", "tree", c.path});
      EXPECT_EQ(kDepakCannotReadInput, added.exitStatus) << added.report;
      EXPECT_TRUE(HasLine(added.report, c.line)) << added.report;
      EXPECT_EQ(std::string::npos, added.report.find("added 1")) << added.report;
      EXPECT_NE(0, access(dir_.Join("sizes.zip").c_str(), F_OK));
    }
  }
}

// The threads of the process pid.
size_t ThreadsOf(int pid) {
  size_t threads = 0;
  if (DIR *tasks = opendir(("/proc/" + std::to_string(pid) + "/task").c_str())) {
    while (struct dirent *task = readdir(tasks)) threads += task->d_name[0] != '.';
    closedir(tasks);
  }
  return threads;
}

// SIGINT once the worker has its checking threads: the interrupted result
// and line, as for any work, and the threads stop with it.
TEST(ZipTestSignalTest, ASignalDuringAThreadedTestEndsItAsInterrupted) {
  ScopedTempDir dir;
  std::vector<ZipFixtureEntry> entries(16);
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].name = "zeros" + std::to_string(i) + ".bin";
    entries[i].data = std::string(32 << 20, '\0');
  }
  WriteFile(dir.Join("zeros.zip"), BuildZip(entries));
  bool underWay = false;
  DePakResult ended = SignalDePakWhen(
      dir, {"t", "-mt4", "zeros.zip"}, SIGINT,
      [](int ovak) {
        for (int worker : ProcessesBelow(ovak))
          if (ThreadsOf(worker) > 1) return true;
        return false;
      },
      &underWay);
  ASSERT_TRUE(underWay) << "the test ended before its threads were seen: " << ended.report;
  EXPECT_EQ(kDepakInterrupted, ended.exitStatus) << ended.report;
  EXPECT_TRUE(HasLine(ended.report, "interrupted by a signal; the work was stopped and undone"))
      << ended.report;
}

}  // namespace
