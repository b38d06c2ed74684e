// What the library believes of its worker: nothing it does not check. A
// worker that names paths as its temporaries and crashes gets only its own
// fresh files removed; one that hangs after its result is ended by the
// watchdog.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "depak/library/posix/worker_temporaries.h"
#include "depak/result_codes.h"
#include "tests/depak_library/library_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

class WorkerTrustTest : public DepakLibraryTest {};

TEST_F(WorkerTrustTest, OnlyFreshFilesOfTheTemporaryFormInAWritableFolderAreRemoved) {
  std::string writable = folder_.Join("dest");
  std::string outside = folder_.Join("outside");
  ASSERT_EQ(0, mkdir(writable.c_str(), 0700));
  ASSERT_EQ(0, mkdir(outside.c_str(), 0700));
  ASSERT_EQ(0, mkdir((writable + "/sub").c_str(), 0700));
  ASSERT_EQ(0, symlink(outside.c_str(), (writable + "/link").c_str()));
  // There before the command: the user's, whatever its name.
  std::string before = writable + "/.depak-before0001";
  WriteFile(before, "the user's\n");
  std::string precious = writable + "/precious.txt";
  WriteFile(precious, "the user's\n");
  struct Row {
    const char *kind;
    std::string path;
    bool removed;
  };
  std::vector<Row> rows = {
      {"file", writable + "/.depak-abcdefghij", true},
      {"file", writable + "/sub/.depak-0123456789", true},
      {"file", writable + "/arc.zip.new-abc123", true},
      {"file", outside + "/.depak-abcdefghij", false},
      {"file", writable + "/../outside/.depak-klmnopqrst", false},
      {"file", writable + "/link/.depak-uvwxyz0123", false},
      {"file", writable + "/.depak-short", false},
      {"file", writable + "/.depak-ABCDEFGHIJ", false},
      {"file", writable + "/made.txt", false},
      {"folder", writable + "/.depak-folder0001", false},
      {"told", before, false},
      {"told", precious, false},
  };
  // As root, a file of another user's is made too.
  if (geteuid() == 0) rows.push_back({"foreign", writable + "/.depak-foreign001", false});
  std::string list = "writable " + writable + "\n";
  for (const Row &row : rows) list += std::string(row.kind) + " " + row.path + "\n";
  // A folder named after the first temporary is no longer believed.
  list += "writable " + outside + "\n";
  WriteFile(folder_.Join("list.txt"), list);
  std::string report = RunDePak("temporaries " + folder_.Join("list.txt"));
  EXPECT_EQ(kDepakWorkFailed, lastResult_) << report;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.path);
    struct stat status;
    bool there = lstat(row.path.c_str(), &status) == 0;
    EXPECT_EQ(row.removed, !there);
    // What is left alone is said.
    EXPECT_EQ(!row.removed, report.find("not removed, not a temporary of this command: " +
                                        row.path + "\n") != std::string::npos)
        << report;
  }
  std::string content;
  ASSERT_TRUE(ReadFile(before, &content));
  EXPECT_EQ("the user's\n", content);
}

// A folder as a worker may name it: "." for the current folder, a slash at
// the end. One with ".." is believed nowhere.
TEST_F(WorkerTrustTest, AWritableFolderCountsAsItsPlainPath) {
  std::string folder = folder_.Join("here");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
  struct Row {
    std::string told;
    bool removed;
  } rows[] = {
      {folder + "/.", true},
      {folder + "/./", true},
      {folder + "//", true},
      {folder + "/../here", false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.told);
    TemporaryList list;
    BeginTemporaries(&list);
    usleep(20000);
    std::string temporary = folder + "/.depak-abcdefghij";
    WriteFile(temporary, "");
    NoteWritableFolder(&list, row.told.data(), row.told.size());
    NoteTemporary(&list, temporary.data(), temporary.size());
    RemoveTemporaries(&list, nullptr, nullptr);
    EXPECT_EQ(row.removed, !FileExists(temporary));
    unlink(temporary.c_str());
  }
}

TEST_F(WorkerTrustTest, AWorkerThatHangsAfterItsResultIsEndedByTheWatchdog) {
  WriteSettings("[DEPAK]\nWatchdogSeconds=1\n");
  auto start = std::chrono::steady_clock::now();
  RunDePak("resulthang");
  auto took = std::chrono::steady_clock::now() - start;
  // The work was done: its result stands.
  EXPECT_EQ(kDepakOk, lastResult_);
  EXPECT_LT(took, std::chrono::seconds(10));
}

}  // namespace
