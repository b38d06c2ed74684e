// Extraction and reading when the environment fails it: a full disk, a
// folder that cannot be written, signals, and inputs that are not files.
#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "depak/result_codes.h"
#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"
#include "tests/support/small_disk.h"

namespace {

// The names in folder (not below it), "." and ".." left out.
std::vector<std::string> NamesIn(const std::string &folder) {
  // A folder that cannot be opened gives the same empty list as one with nothing in it, so a
  // caller that expects emptiness must pass a folder it knows it can read.
  std::vector<std::string> names;
  if (DIR *dir = opendir(folder.c_str())) {
    while (struct dirent *item = readdir(dir))
      if (std::string(item->d_name) != "." && std::string(item->d_name) != "..")
        names.push_back(item->d_name);
    closedir(dir);
  }
  return names;
}

// The match holds only at the start of a name: ".depak-x" counts, "a.depak-x" does not. Since
// NamesIn does not go below the folder, callers must pass the very folder in which the file is
// being written.
bool HoldsTemporary(const std::string &folder) {
  for (const std::string &name : NamesIn(folder))
    if (name.find(".depak-") == 0) return true;
  return false;
}

// A file of size bytes of zeros, so that a large entry costs a small archive.
void WriteZerosArchive(const std::string &path, int filter, const std::string &name, int64_t size) {
  archive *writer = archive_write_new();
  archive_write_set_format_pax_restricted(writer);
  archive_write_add_filter(writer, filter);
  // Level 1 spends the least time on compressing, and zeros shrink to very little even so.
  archive_write_set_options(writer, "compression-level=1");
  ASSERT_EQ(ARCHIVE_OK, archive_write_open_filename(writer, path.c_str()));
  archive_entry *entry = archive_entry_new();
  archive_entry_copy_pathname(entry, name.c_str());
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_perm(entry, 0644);
  // Tar puts the size in the header, ahead of the data, so it must be set before the header is
  // written and the loop below must deliver exactly that many bytes.
  archive_entry_set_size(entry, size);
  ASSERT_EQ(ARCHIVE_OK, archive_write_header(writer, entry));
  const std::string block(1 << 20, '\0');
  // One block of 1 MiB is sent again and again, and the last write is trimmed to what is left: 2.5
  // MiB would go out as 1, 1 and 0.5 MiB. A size of zero writes no data.
  for (int64_t left = size; left > 0; left -= static_cast<int64_t>(block.size()))
    archive_write_data(writer, block.data(),
                       static_cast<size_t>(std::min<int64_t>(left, block.size())));
  archive_entry_free(entry);
  // Closing writes the end of the tar and flushes the compressor, so a late write error shows only
  // here. It must come before the free.
  ASSERT_EQ(ARCHIVE_OK, archive_write_close(writer));
  archive_write_free(writer);
}

TEST(ExtractEnvironmentTest, AFullDiskFailsTheEntryAndLeavesNoPartOfAnyFile) {
  ScopedTempDir dir;
  ASSERT_EQ(0, mkdir(dir.Join("tree").c_str(), 0755));
  WriteFile(dir.Join("tree/big.bin"), MixedBytes(5 * 1024 * 1024, 11));
  WriteFile(dir.Join("tree/small.txt"), "small\n");
  for (const char *suffix : {".zip", ".7z", ".tar", ".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst"}) {
    SCOPED_TRACE(suffix);
    std::string archive = std::string("full") + suffix;
    ASSERT_EQ(0, RunDePak(dir, {"a", archive, "tree/big.bin", "tree/small.txt"}).exitStatus);
    // Mounted only after the archive is written beside it, so that only the extraction runs short
    // of room: the 5 MiB of big.bin cannot fit here. As a local of the loop body, the disk is new
    // for each format.
    SmallDisk disk(dir.Join("disk"), "1m");
    ASSERT_TRUE(disk.mounted()) << disk.error();
    DePakResult result = RunDePak(dir, {"x", archive, "-o", "disk"});
    EXPECT_EQ(kDepakDiskFull, result.exitStatus) << result.report;
    EXPECT_TRUE(HasLine(result.report, "cannot write file: tree/big.bin (No space left on device)"))
        << result.report;
    EXPECT_TRUE(HasLine(result.report, "extraction stopped: the disk is full")) << result.report;
    EXPECT_FALSE(FileExists(dir.Join("disk/tree/big.bin")));
    // Looks in disk/tree because that is where big.bin would have landed, and HoldsTemporary does
    // not search subfolders.
    EXPECT_FALSE(HoldsTemporary(dir.Join("disk/tree")));
  }
}

TEST(ExtractEnvironmentTest, AFolderThatCannotBeWrittenFailsWithoutLeavingAnything) {
  ScopedTempDir dir;
  WriteFile(dir.Join("file.txt"), "data\n");
  ASSERT_EQ(0, RunDePak(dir, {"a", "a.zip", "file.txt"}).exitStatus);
  // Mode 0555 lets everyone list the folder but gives nobody the right to write in it. Root is not
  // held by these bits, which is why the extraction below runs as another user.
  ASSERT_EQ(0, mkdir(dir.Join("locked").c_str(), 0555));
  // The test folder and its config are opened to every user, so that "locked" is the one place
  // that refuses and the error can come from nowhere else.
  ASSERT_EQ(0, chmod(dir.path().c_str(), 0777));
  ASSERT_EQ(0, chmod(dir.Join("config").c_str(), 0777));
  // The file must exist by now or the test stops here. Removing it means that the run as nobody
  // does not meet a work.txt that belongs to another user.
  ASSERT_EQ(0, unlink(dir.Join("work.txt").c_str()));
  ProcessOptions asNobody;
  asNobody.runAsUser = "nobody";
  // The case holds only when the folder refuses this user.
  ASSERT_NE(0, RunProcess({"/usr/bin/touch", dir.Join("locked/probe")}, asNobody).exitStatus);
  DePakResult result = RunDePak(dir, {"x", "a.zip", "-o", "locked"}, asNobody);
  EXPECT_EQ(kDepakCannotWrite, result.exitStatus) << result.report;
  EXPECT_TRUE(HasLine(result.report, "cannot write file: file.txt (Permission denied)"))
      << result.report;
  // The folder is still readable, so an empty list here means that neither the file nor a
  // temporary was left.
  EXPECT_TRUE(NamesIn(dir.Join("locked")).empty());
}

// The parameter is the number of the signal to send.
class InterruptedExtractTest : public testing::TestWithParam<int> {};

TEST_P(InterruptedExtractTest, StopsRemovesItsTemporaryAndSaysSo) {
  ScopedTempDir dir;
  // 512 MiB, or 536870912 bytes, take long enough to write that the signal can arrive in the
  // middle, while the archive itself stays small.
  WriteZerosArchive(dir.Join("zeros.tar.gz"), ARCHIVE_FILTER_GZIP, "zeros.bin", int64_t{512} << 20);
  ASSERT_EQ(0, mkdir(dir.Join("out").c_str(), 0755));
  // The folder is made before the run so that it can be listed from the start. The lambda below
  // holds this string by reference, so it must outlive the call.
  std::string out = dir.Join("out");
  // Sent while a file is half written: the moment its temporary exists.
  bool underWay = false;
  DePakResult ended = SignalDePakWhen(
      dir, {"x", "zeros.tar.gz", "-o", "out"}, GetParam(), [&](int) { return HoldsTemporary(out); },
      &underWay);
  // If the temporary was never seen, the signal did not hit a file half written, and the checks
  // below would say nothing about undoing one.
  ASSERT_TRUE(underWay) << "the extraction ended before the signal: " << ended.report;
  EXPECT_EQ(kDepakInterrupted, ended.exitStatus) << ended.report;
  EXPECT_TRUE(HasLine(ended.report, "interrupted by a signal; the work was stopped and undone"))
      << ended.report;
  // Stricter than HoldsTemporary: zeros.bin must not be there under its final name either.
  EXPECT_TRUE(NamesIn(out).empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedExtractTest, testing::Values(SIGINT, SIGTERM, SIGHUP));

// Inputs that are not regular files are refused at once, never waited on.
TEST(ExtractEnvironmentTest, AFifoOrDeviceAsArchiveOrListFileIsRefusedAtOnce) {
  ScopedTempDir dir;
  WriteFile(dir.Join("file.txt"), "data\n");
  ASSERT_EQ(0, RunDePak(dir, {"a", "a.zip", "file.txt"}).exitStatus);
  // Opening a FIFO to read waits until someone opens it to write, and nobody does here, while
  // /dev/zero never comes to an end. A program that tried to read either would hang instead of
  // failing a check.
  ASSERT_EQ(0, mkfifo(dir.Join("fifo.zip").c_str(), 0644));
  struct Row {
    std::vector<std::string> args;
    int result;
    std::string line;
  };
  // The place of the bad name decides the result: as the archive it gives kDepakCannotOpenArchive,
  // after "@" it gives kDepakCannotReadInput. The list file rows use the good a.zip, so the list
  // is their only possible problem.
  const Row rows[] = {
      {{"l", "fifo.zip"},
       kDepakCannotOpenArchive,
       "cannot open archive: fifo.zip (not a regular file)"},
      {{"t", "fifo.zip"},
       kDepakCannotOpenArchive,
       "cannot open archive: fifo.zip (not a regular file)"},
      {{"x", "fifo.zip", "-o", "out"},
       kDepakCannotOpenArchive,
       "cannot open archive: fifo.zip (not a regular file)"},
      {{"d", "fifo.zip", "x"},
       kDepakCannotOpenArchive,
       "cannot open archive: fifo.zip (not a regular file)"},
      {{"l", "/dev/zero"},
       kDepakCannotOpenArchive,
       "cannot open archive: /dev/zero (not a regular file)"},
      {{"x", "a.zip", "-o", "out", "@fifo.zip"},
       kDepakCannotReadInput,
       "cannot read list file: fifo.zip (not a regular file)"},
      {{"x", "a.zip", "-o", "out", "@/dev/zero"},
       kDepakCannotReadInput,
       "cannot read list file: /dev/zero (not a regular file)"},
      {{"l", "a.zip", "@/dev/urandom"},
       kDepakCannotReadInput,
       "cannot read list file: /dev/urandom (not a regular file)"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.args[0] + " " + row.args[1]);
    DePakResult result = RunDePak(dir, row.args);
    EXPECT_EQ(row.result, result.exitStatus) << result.report;
    EXPECT_TRUE(HasLine(result.report, row.line)) << result.report;
  }
  // The rows that extract a.zip with a bad list file must stop before they write anything, or
  // file.txt would be here.
  EXPECT_FALSE(FileExists(dir.Join("out/file.txt")));
  EXPECT_EQ(0, RunCheckArchive(dir, "fifo.zip", "1"));
  // The good archive must give the other answer, which shows that the 0 for the FIFO is not what
  // every file gets.
  EXPECT_EQ(1, RunCheckArchive(dir, "a.zip", "1"));
}

}  // namespace
