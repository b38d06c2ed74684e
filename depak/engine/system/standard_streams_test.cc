#include "depak/engine/system/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "depak/engine/system/file_io.h"
#include "depak/engine/system/input_file.h"
#include "depak/engine/system/replacement_file.h"
#include "depak/engine/system/seam_test_items.h"

namespace {

// Bytes that a text mode would change: a newline, a carriage return and ^Z.
const std::string kBinaryBytes(
    "line\nnext\r\n\x1a"
    "end",
    15);

// Puts fd in place of the standard stream target for the test's length;
// what the test's own output holds in its buffers goes out first.
class StandardStreamSwap {
 public:
  StandardStreamSwap(int fd, int target) : target_(target), saved_(dup(target)) {
    EXPECT_GE(saved_, 0);
    fflush(nullptr);
    // Windows' dup2 answers 0 for success, POSIX's the descriptor.
    EXPECT_NE(dup2(fd, target), -1);
  }
  ~StandardStreamSwap() {
    fflush(nullptr);
    dup2(saved_, target_);
    close(saved_);
  }

 private:
  int target_;
  int saved_;
};

TEST(StandardStreamsTest, InputComesAsItsBytesAndClosingTheDuplicateKeepsTheStream) {
  SeamTestFolder folder;
  WriteTestFile(NameIn(folder, "in"), kBinaryBytes + kBinaryBytes);
  FileStatus status;
  ScopedFd file(OpenInputFile(NameIn(folder, "in"), InputUse::kArchive, &status));
  ASSERT_GE(file.get(), 0);
  StandardStreamSwap swap(file.get(), fileno(stdin));
  int duplicate = DuplicateStandardInput();
  ASSERT_GE(duplicate, 0);
  EXPECT_NE(duplicate, fileno(stdin));
  std::string got(kBinaryBytes.size(), '\0');
  EXPECT_EQ(read(duplicate, &got[0], got.size()), static_cast<ssize_t>(got.size()));
  EXPECT_EQ(got, kBinaryBytes);
  EXPECT_EQ(close(duplicate), 0);
  // The stream itself is still open, where the duplicate left it.
  EXPECT_EQ(read(fileno(stdin), &got[0], got.size()), static_cast<ssize_t>(got.size()));
  EXPECT_EQ(got, kBinaryBytes);
}

TEST(StandardStreamsTest, OutputTakesEveryByteUnchanged) {
  SeamTestFolder folder;
  ReplacementFile file;
  ASSERT_EQ(CreateReplacementFile(NameIn(folder, "out"), nullptr, &file), 0);
  {
    StandardStreamSwap swap(file.fd, fileno(stdout));
    int duplicate = DuplicateStandardOutput();
    ASSERT_GE(duplicate, 0);
    EXPECT_NE(duplicate, fileno(stdout));
    EXPECT_EQ(WriteEveryByte(duplicate, kBinaryBytes.data(), kBinaryBytes.size()), 0);
    EXPECT_EQ(close(duplicate), 0);
  }
  // The whole file: nothing more, nothing less.
  std::string got(kBinaryBytes.size() + 64, '\0');
  ssize_t length = ReadFileAt(file.fd, &got[0], got.size(), 0);
  EXPECT_EQ(got.substr(0, length > 0 ? static_cast<size_t>(length) : 0), kBinaryBytes);
  DropReplacementFile(&file);
}

// A file redirected into the program is read from where the caller left it,
// and skipped through by seeking; a device is not taken for a file.
TEST(StandardStreamsTest, AFileOnStandardInputIsReadFromWhereItStandsAndSkippedBySeeking) {
  SeamTestFolder folder;
  WriteTestFile(NameIn(folder, "in"), "0123456789abcdef");
  FileStatus status;
  ScopedFd file(OpenInputFile(NameIn(folder, "in"), InputUse::kArchive, &status));
  ASSERT_GE(file.get(), 0);
  char got[2];
  ASSERT_EQ(read(file.get(), got, 2), 2);
  StandardStreamSwap swap(file.get(), fileno(stdin));
  ScopedFd duplicate(DuplicateStandardInput());
  ASSERT_GE(duplicate.get(), 0);
  EXPECT_TRUE(StreamIsFile(duplicate.get()));
  ASSERT_EQ(read(duplicate.get(), got, 2), 2);
  EXPECT_EQ(std::string(got, 2), "23");
  EXPECT_EQ(SkipInStream(duplicate.get(), 6), 0);
  ASSERT_EQ(read(duplicate.get(), got, 2), 2);
  EXPECT_EQ(std::string(got, 2), "ab");
  // Past the end, as a seek may go: what follows is the end.
  EXPECT_EQ(SkipInStream(duplicate.get(), 100), 0);
  EXPECT_EQ(read(duplicate.get(), got, 2), 0);

  ScopedFd device(open(TestDevicePath().c_str(), O_RDONLY));
  ASSERT_GE(device.get(), 0) << TestDevicePath();
  EXPECT_FALSE(StreamIsFile(device.get()));
}

}  // namespace
