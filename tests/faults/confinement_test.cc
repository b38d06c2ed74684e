// The worker's confinement (Landlock): with the engine's own name checks off
// (the test build), what the command does not write stays unwritten. Skipped
// where the kernel has no Landlock.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <linux/landlock.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/faults/test_engine_install.h"

namespace {

bool KernelHasLandlock() {
  // With a null attribute, size 0 and the version flag, the call makes no ruleset and returns the
  // Landlock ABI version, which starts at 1; it returns -1 where Landlock is absent or disabled.
  return syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) >= 1;
}

class ConfinementTest : public TestEngineTest {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp at once, so the base class sets nothing up and the test body
    // does not run.
    if (!KernelHasLandlock()) GTEST_SKIP() << "the kernel has no Landlock";
    TestEngineTest::SetUp();
  }
};

// Stores each name as given, parent steps and leading slash included. A failed ASSERT returns from
// this helper only; the calling test goes on.
void WriteTar(const std::string &path, const std::vector<std::string> &names) {
  archive *writer = archive_write_new();
  archive_write_set_format_pax_restricted(writer);
  ASSERT_EQ(ARCHIVE_OK, archive_write_open_filename(writer, path.c_str()));
  for (const std::string &name : names) {
    archive_entry *entry = archive_entry_new();
    archive_entry_copy_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    // Must equal the byte count passed to archive_write_data below.
    archive_entry_set_size(entry, 5);
    ASSERT_EQ(ARCHIVE_OK, archive_write_header(writer, entry)) << name;
    archive_write_data(writer, "evil\n", 5);
    archive_entry_free(entry);
  }
  ASSERT_EQ(ARCHIVE_OK, archive_write_close(writer));
  archive_write_free(writer);
}

TEST_F(ConfinementTest, TheWorkerWritesOnlyWhereItsCommandWrites) {
  struct Row {
    std::vector<std::string> args;
    std::string escape;
    bool written;
  };
  // The same path can be open to one command and closed to another: extracting to dest may write
  // inside dest but not beside it, while extracting without -o, or adding to new.zip, opens the
  // whole work folder. Listing and testing may write to neither of the paths tried here.
  const Row rows[] = {
      {{"x", "arc.zip", "-o", "dest", "-y"}, work_ + "/dest/inside.txt", true},
      {{"x", "arc.zip", "-o", "dest", "-y"}, work_ + "/outside.txt", false},
      {{"x", "arc.zip", "-o", "dest", "-y"}, dir_.Join("above.txt"), false},
      {{"x", "arc.zip", "-y"}, work_ + "/here.txt", true},
      {{"x", "arc.zip", "-y"}, dir_.Join("above.txt"), false},
      {{"a", "new.zip", "two.txt"}, work_ + "/beside.txt", true},
      {{"a", "new.zip", "two.txt"}, dir_.Join("above.txt"), false},
      {{"l", "arc.zip"}, work_ + "/listed.txt", false},
      {{"t", "arc.zip"}, work_ + "/tested.txt", false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.args[0] + " " + row.escape);
    std::vector<std::string> args = {dir_.Join("bin/ovak"), "DePak", "work.txt"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    ProcessOptions options = Options("escape");
    // Hands the run the path to try; whether a file exists there afterwards tells if the write got
    // through.
    options.environment.push_back("DEPAK_TEST_ESCAPE=" + row.escape);
    ProcessResult run = RunProcess(args, options);
    // The confined work itself goes on as it would unconfined.
    EXPECT_EQ(0, run.exitStatus) << Report();
    EXPECT_EQ(row.written, FileExists(row.escape));
    // Several rows try above.txt, so a file left by one would count as written in the next;
    // new.zip goes too, so that each adding row starts without an archive.
    unlink(row.escape.c_str());
    unlink((work_ + "/new.zip").c_str());
  }
}

TEST_F(ConfinementTest, ATraversalArchiveStaysInTheDestinationWithoutTheNameChecks) {
  std::string absolute = dir_.Join("absolute.txt");
  // From dest, the first name leads one level up and the second, after entering deep, two levels
  // up; the third ignores dest. The harmless name comes last, so finding it shows that extraction
  // went on past the others.
  WriteTar(work_ + "/evil.tar", {"../up.txt", "deep/../../../above.txt", absolute, "fine.txt"});
  ProcessResult run = Ovak("", {"DePak", "work.txt", "x", "evil.tar", "-o", "dest"});
  std::string report = Report();
  // The test build's own checks are off: nothing was refused by name.
  EXPECT_EQ(std::string::npos, report.find("refused")) << report;
  EXPECT_TRUE(FileExists(work_ + "/dest/fine.txt")) << report;
  EXPECT_FALSE(FileExists(work_ + "/up.txt")) << report;
  EXPECT_FALSE(FileExists(dir_.Join("above.txt"))) << report;
  EXPECT_FALSE(FileExists(absolute)) << report;
  // The entries that could not be written must still show in the exit status, although fine.txt
  // came out.
  EXPECT_NE(0, run.exitStatus);
}

}  // namespace
