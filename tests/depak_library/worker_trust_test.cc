// What the library believes of its worker: nothing it does not check. A
// worker that names paths as its temporaries and crashes gets only its own
// fresh files removed; one that hangs after its result is ended by the
// watchdog.
#include <gtest/gtest.h>
#include <string.h>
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
    WorkerTemporaries list;
    BeginTemporaries(&list);
    usleep(20000);
    std::string temporary = folder + "/.depak-abcdefghij";
    WriteFile(temporary, "");
    NoteWritableFolder(&list.told, row.told.data(), row.told.size());
    NoteTemporaryMessage(&list.told, temporary.data(), temporary.size(), 1);
    RemoveTemporaries(&list, nullptr, nullptr);
    EXPECT_EQ(row.removed, !FileExists(temporary));
    unlink(temporary.c_str());
  }
}

// The shared rules of names, on each system's paths: what lies below a
// folder the command may write, without "..", empty or "." parts, and on
// Windows without parts that the system reads as other names.
TEST(WorkerTemporaryNamesTest, APathCountsOnlyBelowAFolderTheWorkerNamedFirst) {
  const struct {
    const char *what;
    PathSyntax syntax;
    const char *folder;
    const char *path;
    const char *below;  // null: in no writable folder
  } rows[] = {
      {"posix below", kPosixPaths, "/home/u/dest/", "/home/u/dest/a/.depak-x", "a/.depak-x"},
      {"posix the root", kPosixPaths, "/", "/.depak-x", ".depak-x"},
      {"posix beside", kPosixPaths, "/home/u/dest", "/home/u/destination/x", nullptr},
      {"posix dot-dot", kPosixPaths, "/home/u/dest", "/home/u/dest/../x", nullptr},
      {"posix dot", kPosixPaths, "/home/u/dest", "/home/u/dest/./x", nullptr},
      {"posix empty part", kPosixPaths, "/home/u/dest", "/home/u/dest//x", nullptr},
      {"posix folder itself", kPosixPaths, "/home/u/dest", "/home/u/dest/", nullptr},
      {"posix backslash is a name", kPosixPaths, "/d", "/d/..\\x", "..\\x"},
      {"posix folder with dot-dot", kPosixPaths, "/d/../e", "/d/../e/x", nullptr},
      {"posix relative folder", kPosixPaths, "d", "d/x", nullptr},
      {"windows below", kWindowsPaths, "C:\\dest", "C:\\dest\\a\\.depak-x", "a\\.depak-x"},
      {"windows slash parts", kWindowsPaths, "C:\\dest", "C:\\dest/a/x", "a/x"},
      {"windows the drive", kWindowsPaths, "C:\\", "C:\\x", "x"},
      {"windows a server", kWindowsPaths, "\\\\srv\\share", "\\\\srv\\share\\x", "x"},
      {"windows dot-dot", kWindowsPaths, "C:\\dest", "C:\\dest\\..\\x", nullptr},
      {"windows slash dot-dot", kWindowsPaths, "C:\\dest", "C:\\dest/../x", nullptr},
      {"windows dot-dot-space", kWindowsPaths, "C:\\dest", "C:\\dest\\.. \\x", nullptr},
      {"windows dots at the end", kWindowsPaths, "C:\\dest", "C:\\dest\\...\\x", nullptr},
      {"windows a stream", kWindowsPaths, "C:\\dest", "C:\\dest\\x:y", nullptr},
      {"windows beside", kWindowsPaths, "C:\\dest", "C:\\destx\\y", nullptr},
      {"windows drive-relative folder", kWindowsPaths, "C:dest", "C:dest\\x", nullptr},
      {"windows rooted folder", kWindowsPaths, "\\dest", "\\dest\\x", nullptr},
      {"windows folder's trailing separator", kWindowsPaths, "C:\\dest\\.\\", "C:\\dest\\x",
       "x"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    TemporaryList list;
    BeginTemporaryList(&list, row.syntax);
    NoteWritableFolder(&list, row.folder, strlen(row.folder));
    // Folders named after the list's end are not believed.
    NoteWritableFolder(&list, "", 0);
    NoteWritableFolder(&list, "/", 1);
    NoteWritableFolder(&list, "C:\\", 3);
    size_t folderLength = 0;
    const char *below = BelowWritableFolder(&list, row.path, &folderLength);
    if (row.below) {
      ASSERT_NE(nullptr, below);
      EXPECT_STREQ(row.below, below);
      // The folder, then its separator unless it ends in one (a root).
      EXPECT_TRUE(below == row.path + folderLength || below == row.path + folderLength + 1);
    } else {
      EXPECT_EQ(nullptr, below) << below;
    }
    ClearTemporaries(&list);
  }
}

TEST(WorkerTemporaryNamesTest, OnlyTheEnginesFormsCountAsTemporaries) {
  const struct {
    const char *name;
    bool temporary;
  } rows[] = {
      {".depak-abcdefghij", true},  {".depak-0123456789", true}, {"a.zip.new-abc123", true},
      {".depak-abcdefghi", false},  {".depak-abcdefghijk", false}, {".depak-ABCDEFGHIJ", false},
      {".new-abc123", false},       {"a.zip.new-abc12", false},  {"a.zip.new-abc123x", false},
      {"precious.txt", false},      {"a.zip.new-ABC123", false},
  };
  for (const auto &row : rows) EXPECT_EQ(row.temporary, HasTemporaryForm(row.name)) << row.name;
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
