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
  EXPECT_EQ(RemoveLockFile(path), 0);
  close(held);
  FileStatus status;
  EXPECT_EQ(StatusOfName(path, &status), -1);
  EXPECT_EQ(errno, ENOENT);
  int next = OpenLock(path);
  EXPECT_EQ(TryLockFile(next), 0);
  close(next);
}

// While the holder removes the file, a newcomer makes a new one (Linux), is
// told to try again (Windows), or opens the old one (Wine) but cannot lock it
// before the holder is gone. Then the old file keeps its name while anyone
// has it open, so that nobody ever locks a second file under that name.
TEST(LockFileTest, AFileBeingRemovedIsNeverLockedTwiceUnderItsName) {
  SeamTestFolder folder;
  std::string path = NameIn(folder, "a.zip.lock");
  FileStatus held;
  bool tryAgain = false;
  int holder = OpenLockFile(path, &held, &tryAgain);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(TryLockFile(holder), 0);
  ASSERT_EQ(RemoveLockFile(path), 0);
  FileStatus status;
  int newcomer = OpenLockFile(path, &status, &tryAgain);
  if (newcomer < 0) {
    EXPECT_TRUE(tryAgain) << errno;
    close(holder);
    return;
  }
  bool oldFile = SameFile(status, held);
  EXPECT_EQ(TryLockFile(newcomer), oldFile ? -1 : 0);
  close(holder);
  if (oldFile) {
    EXPECT_EQ(TryLockFile(newcomer), 0);
    FileStatus third;
    int other = OpenLockFile(path, &third, &tryAgain);
    if (other >= 0) {
      EXPECT_TRUE(SameFile(third, held));
      close(other);
    } else {
      EXPECT_TRUE(tryAgain) << errno;
    }
  }
  close(newcomer);
}

TEST(LockFileTest, ALinkInTheLocksPlaceIsNeverFollowed) {
  SeamTestFolder folder;
  WriteTestFile(NameIn(folder, "elsewhere"), "keep");
  if (!MakeTestLink("elsewhere", NameIn(folder, "a.zip.lock"), false))
    GTEST_SKIP() << "this system makes no symbolic links here";
  FileStatus status;
  bool tryAgain = true;
  EXPECT_EQ(OpenLockFile(NameIn(folder, "a.zip.lock"), &status, &tryAgain), -1);
  EXPECT_EQ(errno, ELOOP);
  EXPECT_FALSE(tryAgain);
  EXPECT_EQ(ReadTestFile(NameIn(folder, "elsewhere")), "keep");
}

}  // namespace
