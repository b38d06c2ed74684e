// Times given to files and folders arrive as given; a time not set is left alone.
#include "depak/engine/system/item_look.h"

#include <gtest/gtest.h>

#include <chrono>

#include "depak/engine/system/folder_walk.h"
#include "depak/engine/system/item_placement.h"
#include "depak/engine/system/seam_test_folder.h"

namespace {

// The access time stays unset, so tests using this also cover setting one time without the other.
ItemTimes ModifiedAt(int64_t seconds) { return {{false, 0, 0}, {true, seconds, 0}}; }

// Subtracting two file times keeps the result independent of the file clock's epoch. The cast
// drops fractions, so a gap under one second counts as 0.
std::chrono::seconds Between(const SeamTestFolder &folder, const char *earlier, const char *later) {
  return std::chrono::duration_cast<std::chrono::seconds>(
      std::filesystem::last_write_time(folder.path() / later) -
      std::filesystem::last_write_time(folder.path() / earlier));
}

// Returns void because the ASSERT macros need it; a failure here ends only this helper, and the
// calling test goes on.
void MakeFile(const SeamTestFolder &folder, const char *name, const ItemTimes &times) {
  ScopedFd file(CreateFileAt(folder.fd(), name));
  ASSERT_GE(file.get(), 0) << name;
  ASSERT_EQ(SetFileLook(file.get(), 0644, times), 0) << name;
  ASSERT_TRUE(file.Close());
}

TEST(ItemLookTest, FilesAndFoldersGetTheirModificationTimes) {
  SeamTestFolder folder;
  MakeFile(folder, "early", ModifiedAt(1000000000));
  MakeFile(folder, "late", ModifiedAt(1000003600));
  MakeFile(folder, "untouched", {{false, 0, 0}, {false, 0, 0}});
  EXPECT_EQ(Between(folder, "early", "late").count(), 3600);
  // Left to the system: the time of its making, long after 2001.
  EXPECT_GT(Between(folder, "late", "untouched").count(), 3600);

  for (const char *name : {"early-folder", "late-folder"}) {
    ASSERT_EQ(MakeFolderAt(folder.fd(), name), 0);
    // The early folder gets the same second as the early file, and the late folder 60 seconds
    // more, which the two comparisons after the loop rely on.
    int64_t seconds = std::string(name) == "early-folder" ? 1000000000 : 1000000060;
    ItemTimes times = ModifiedAt(seconds);
    ASSERT_EQ(SetFolderLookAt(folder.fd(), name, 0755, &times), 0);
  }
  EXPECT_EQ(Between(folder, "early-folder", "late-folder").count(), 60);
  // Files are set through their own descriptor and folders by name; a gap of 0 shows that both
  // routes store a given time alike.
  EXPECT_EQ(Between(folder, "early", "early-folder").count(), 0);
}

}  // namespace
