/*
 * Exercises the lock file's life: opened or made, locked, refused to a second holder, removed and
 * made again. A lock belongs to one open descriptor, so two opens in the same process can stand
 * for two rival holders. Closing the descriptor is what gives the lock up.
 */
#include "depak/engine/system/lock_file.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "depak/engine/system/seam_test_items.h"

namespace {

int OpenLock(const std::string &path) {
  FileStatus status;
  bool tryAgain = false;
  int fd = OpenLockFile(path, &status, &tryAgain);
  // EXPECT is used because ASSERT cannot stand in a function that returns a value; a failed open
  // is reported and its -1 still returned.
  EXPECT_GE(fd, 0) << errno;
  EXPECT_EQ(status.kind, FileKind::kRegular);
  return fd;
}

TEST(LockFileTest, TheLockIsExclusiveUntilItsHolderLetsGo) {
  SeamTestFolder folder;
  std::string path = NameIn(folder, "a.zip.lock");
  int first = OpenLock(path);
  int second = OpenLock(path);
  ASSERT_EQ(TryLockFile(first), 0);
  EXPECT_EQ(TryLockFile(second), -1);
  EXPECT_EQ(errno, EWOULDBLOCK);
  // Still refused when asked again: a refusal takes nothing.
  EXPECT_EQ(TryLockFile(second), -1);
  close(first);
  EXPECT_EQ(TryLockFile(second), 0);
  close(second);
}

TEST(LockFileTest, TheHolderRemovesTheFileAndTheNextMakesItAnew) {
  SeamTestFolder folder;
  std::string path = NameIn(folder, "a.zip.lock");
  int held = OpenLock(path);
  ASSERT_EQ(TryLockFile(held), 0);
  // Removed before the descriptor is closed, so the lock is still held while the name goes away.
  EXPECT_EQ(RemoveLockFile(path), 0);
  close(held);
  FileStatus status;
  EXPECT_EQ(StatusOfName(path, &status), -1);
  EXPECT_EQ(errno, ENOENT);
  int next = OpenLock(path);
  EXPECT_EQ(TryLockFile(next), 0);
  close(next);
}

TEST(LockFileTest, ALinkInTheLocksPlaceIsNeverFollowed) {
  SeamTestFolder folder;
  WriteTestFile(NameIn(folder, "elsewhere"), "keep");
  if (!MakeTestLink("elsewhere", NameIn(folder, "a.zip.lock"), false))
    GTEST_SKIP() << "this system makes no symbolic links here";
  FileStatus status;
  // Starts as true so that the check below proves the call itself cleared it.
  bool tryAgain = true;
  EXPECT_EQ(OpenLockFile(NameIn(folder, "a.zip.lock"), &status, &tryAgain), -1);
  EXPECT_EQ(errno, ELOOP);
  EXPECT_FALSE(tryAgain);
  EXPECT_EQ(ReadTestFile(NameIn(folder, "elsewhere")), "keep");
}

}  // namespace
