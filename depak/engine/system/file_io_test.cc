#include "depak/engine/system/file_io.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

namespace {

// A fresh, empty file that goes away with the test, on every system.
class FileIoTest : public testing::Test {
 protected:
  void SetUp() override {
    file_ = tmpfile();
    ASSERT_NE(nullptr, file_) << "no temporary file: errno " << errno;
    fd_ = fileno(file_);
  }
  void TearDown() override {
    if (file_ != nullptr) fclose(file_);
  }

  void WriteAt(uint64_t offset, const std::string &bytes) {
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()),
              WriteFileAt(fd_, bytes.data(), bytes.size(), offset))
        << "errno " << errno;
  }
  // Everything from offset to the end, read in one call.
  std::string ReadFrom(uint64_t offset) {
    char buffer[256];
    ssize_t done = ReadFileAt(fd_, buffer, sizeof buffer, offset);
    EXPECT_LE(0, done) << "errno " << errno;
    return std::string(buffer, done < 0 ? 0 : static_cast<size_t>(done));
  }

  FILE *file_ = nullptr;
  int fd_ = -1;
};

TEST_F(FileIoTest, WritesLandWhereAskedWhateverTheirOrderAndTheGapsReadAsZeros) {
  WriteAt(10, "tail");
  WriteAt(2, "ab");
  WriteAt(0, "X");
  WriteAt(3, "B");  // over the second byte of "ab"
  EXPECT_EQ(std::string("X\0aB\0\0\0\0\0\0tail", 14), ReadFrom(0));
  EXPECT_EQ("ail", ReadFrom(11));
}

TEST_F(FileIoTest, ReadingAtOrPastTheEndGivesZeroAndAcrossItTheRest) {
  WriteAt(0, "0123456789");
  char buffer[8];
  EXPECT_EQ(0, ReadFileAt(fd_, buffer, sizeof buffer, 10));
  EXPECT_EQ(0, ReadFileAt(fd_, buffer, sizeof buffer, 1000));
  EXPECT_EQ(0, ReadFileAt(fd_, buffer, sizeof buffer, uint64_t{1} << 40));
  EXPECT_EQ("789", ReadFrom(7));
  // A read of part of the file takes no more than asked.
  ASSERT_EQ(4, ReadFileAt(fd_, buffer, 4, 2));
  EXPECT_EQ("2345", std::string(buffer, 4));
}

TEST_F(FileIoTest, ResizingCutsAndExtendsWithZeros) {
  WriteAt(0, "0123456789");
  ASSERT_EQ(0, ResizeFile(fd_, 4)) << "errno " << errno;
  EXPECT_EQ("0123", ReadFrom(0));
  ASSERT_EQ(0, ResizeFile(fd_, 7)) << "errno " << errno;
  EXPECT_EQ(std::string("0123\0\0\0", 7), ReadFrom(0));
  ASSERT_EQ(0, ResizeFile(fd_, 0)) << "errno " << errno;
  EXPECT_EQ("", ReadFrom(0));
  // Writing past the end after a cut leaves zeros, not the old bytes.
  WriteAt(3, "z");
  EXPECT_EQ(std::string("\0\0\0z", 4), ReadFrom(0));
}

TEST_F(FileIoTest, SyncingAWrittenFileSucceedsAndKeepsItsBytes) {
  WriteAt(0, "kept");
  EXPECT_EQ(0, SyncFile(fd_)) << "errno " << errno;
  EXPECT_EQ("kept", ReadFrom(0));
}

TEST(FileIoBadDescriptorTest, EveryCallFailsWithEbadf) {
  // -1 and a descriptor that was open and is now closed.
  FILE *file = tmpfile();
  ASSERT_NE(nullptr, file);
  const int closed = fileno(file);
  fclose(file);
  for (int fd : {-1, closed}) {
    SCOPED_TRACE(fd);
    char buffer[4] = {};
    errno = 0;
    EXPECT_EQ(-1, ReadFileAt(fd, buffer, sizeof buffer, 0));
    EXPECT_EQ(EBADF, errno);
    errno = 0;
    EXPECT_EQ(-1, WriteFileAt(fd, "ab", 2, 0));
    EXPECT_EQ(EBADF, errno);
    errno = 0;
    EXPECT_EQ(-1, SyncFile(fd));
    EXPECT_EQ(EBADF, errno);
    errno = 0;
    EXPECT_EQ(-1, ResizeFile(fd, 1));
    EXPECT_EQ(EBADF, errno);
  }
}

}  // namespace
