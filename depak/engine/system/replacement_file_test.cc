/*
 * Tests the life of a replacement file, from creation beside an archive to its move into place or
 * its removal. Each test starts with a folder holding only a.zip with known bytes and checks both
 * the contents and the list of names afterwards. The steps run in the order an update needs:
 * create, write, set access, name if unnamed, close, move. Platform differences show up as the
 * unnamed flag and as _WIN32 sections.
 */
#include "depak/engine/system/replacement_file.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "depak/engine/system/input_file.h"
#include "depak/engine/system/seam_test_items.h"

namespace {

// Sorted, because the directory iterator gives no fixed order and the tests compare whole lists.
std::vector<std::string> NamesIn(const SeamTestFolder &folder) {
  std::vector<std::string> names;
  for (const auto &item : std::filesystem::directory_iterator(folder.path()))
    names.push_back(item.path().filename().u8string());
  std::sort(names.begin(), names.end());
  return names;
}

// A failed ASSERT here ends only this helper; the calling test runs on but is still marked as
// failed.
void Write(const ReplacementFile &file, const std::string &bytes) {
  ASSERT_EQ(write(file.fd, bytes.data(), static_cast<unsigned>(bytes.size())),
            static_cast<int>(bytes.size()));
}

class ReplacementFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteTestFile(archive_, "old bytes");
    ASSERT_EQ(StatusOfName(archive_, &old_), 0);
  }

  SeamTestFolder folder_;
  // Members are initialised in the order of declaration, so folder_ has to stand before archive_,
  // whose name is built from it.
  std::string archive_ = NameIn(folder_, "a.zip");
  FileStatus old_;
};

TEST_F(ReplacementFileTest, TheNewBytesAreSeenOnlyOnceTheyAreInPlace) {
  ReplacementFile file;
  ASSERT_EQ(CreateReplacementFile(archive_, &old_, &file), 0);
  Write(file, "new bytes");
  EXPECT_EQ(ReadTestFile(archive_), "old bytes");
  ASSERT_EQ(SetFinalAccess(&file), 0);
  // A file that was created with a name skips this step, so one test covers both kinds.
  if (file.unnamed) {
    ASSERT_EQ(NameReplacementFile(archive_, &file), 0);
  }
  EXPECT_FALSE(file.unnamed);
  // The 5 is the length of ".new-": the name has to start with the archive's full path and that
  // infix, whatever random letters follow.
  EXPECT_EQ(file.name.compare(0, archive_.size() + 5, archive_ + kReplacementInfix), 0);
  EXPECT_EQ(ReadTestFile(archive_), "old bytes");
  ASSERT_EQ(close(file.fd), 0);
  file.fd = -1;
  ASSERT_EQ(PutReplacementInPlace(file, archive_), 0);
  EXPECT_EQ(ReadTestFile(archive_), "new bytes");
  EXPECT_EQ(NamesIn(folder_), std::vector<std::string>{"a.zip"});
  FileStatus now;
  ASSERT_EQ(StatusOfName(archive_, &now), 0);
  // A rename keeps the file's identity, so the archive is now the very file that was created, not
  // a copy of its bytes.
  EXPECT_TRUE(SameFile(now, file.status));
  EXPECT_FALSE(SameFile(now, old_));
}

// Dropped while written, and once finished (a read-only archive's copy is read-only by then).
TEST_F(ReplacementFileTest, AnAbandonedCopyLeavesTheOldArchiveAndNothingElse) {
  std::filesystem::permissions(PathOf(archive_), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::group_read |
                                                     std::filesystem::perms::others_read);
  // SetUp took the status before the permissions changed; without this the copy would be given the
  // old, writable mode.
  ASSERT_EQ(StatusOfName(archive_, &old_), 0);
  // Both rounds use the same folder, so anything left by the first would also show up in the
  // second.
  for (bool finished : {false, true}) {
    ReplacementFile file;
    ASSERT_EQ(CreateReplacementFile(archive_, &old_, &file), 0);
    Write(file, "half");
    if (finished) {
      ASSERT_EQ(SetFinalAccess(&file), 0);
      if (file.unnamed) {
        ASSERT_EQ(NameReplacementFile(archive_, &file), 0);
      }
    }
    // Worked out before the drop. A file that is still unnamed vanishes when it is closed, so no
    // name is removed and the drop returns false.
    bool hadName = !file.unnamed && !file.name.empty();
    EXPECT_EQ(DropReplacementFile(&file), hadName);
    EXPECT_EQ(file.fd, -1);
    EXPECT_EQ(ReadTestFile(archive_), "old bytes");
    EXPECT_EQ(NamesIn(folder_), std::vector<std::string>{"a.zip"}) << finished;
  }
}

// The status was taken at creation, before SetFinalAccess, so it shows the protection that holds
// during writing rather than the final one.
TEST_F(ReplacementFileTest, ACopyWhileWrittenIsOpenToNobodyElse) {
  ReplacementFile file;
  ASSERT_EQ(CreateReplacementFile(archive_, &old_, &file), 0);
#ifdef _WIN32
  // Shared with nobody, whatever its access list allows.
  FileStatus status;
  EXPECT_LT(OpenInputFile(file.name, InputUse::kListFile, &status), 0);
  EXPECT_EQ(errno, EACCES);
#else
  // The mode of a private file, whoever may see its name.
  EXPECT_EQ(file.status.permissions & 077, 0u);
#endif
  DropReplacementFile(&file);
}

#ifdef _WIN32
// Windows has no unnamed file: what a killed update left is removed by the next one, and only that.
TEST_F(ReplacementFileTest, LeftoversOfAKilledUpdateGoAndNothingElseDoes) {
  struct Case {
    const char *suffix;
    // Only the first case is both hidden and followed by six characters. The second is not hidden,
    // and "notes" has just five letters, so both have to stay.
    bool hidden;
  } cases[] = {{".new-abc123", true}, {".new-xyz789", false}, {".new-notes", true}};
  for (const Case &c : cases) {
    WriteTestFile(archive_ + c.suffix, "someone's");
    std::wstring wide;
    WideFromUtf8((archive_ + c.suffix).c_str(), &wide);
    if (c.hidden) {
      ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN));
    }
  }
  ReplacementFile file;
  ASSERT_EQ(CreateReplacementFile(archive_, &old_, &file), 0);
  // Removes the new copy too, so that the list below holds only the archive and the leftovers that
  // were spared.
  DropReplacementFile(&file);
  EXPECT_EQ(NamesIn(folder_),
            (std::vector<std::string>{"a.zip", "a.zip.new-notes", "a.zip.new-xyz789"}));
}
#endif

}  // namespace
