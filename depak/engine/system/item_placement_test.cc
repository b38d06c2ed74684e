// Placement's contract: what exists is never overwritten by a create or by a
// move without replace, links are never followed, and a folder is never removed.
#include "depak/engine/system/item_placement.h"

#include <errno.h>
#include <gtest/gtest.h>

#include "depak/engine/system/file_io.h"
#include "depak/engine/system/folder_walk.h"
#include "depak/engine/system/seam_test_folder.h"

namespace {

// With set false, PosixTimes turns both into UTIME_OMIT, so a link made with these keeps the times
// of its making.
const ItemTimes kNoTimes = {{false, 0, 0}, {false, 0, 0}};

// A failed ASSERT returns from this helper only; the test that called it runs on.
void MakeFile(const SeamTestFolder &folder, const std::string &name, const std::string &content) {
  ScopedFd file(CreateFileAt(folder.fd(), name));
  ASSERT_GE(file.get(), 0) << name;
  ASSERT_EQ(WriteFileAt(file.get(), content.data(), content.size(), 0),
            static_cast<ssize_t>(content.size()));
  // Closed by hand so that an error reported only at closing fails here instead of passing unseen
  // in the destructor.
  ASSERT_TRUE(file.Close());
}

TEST(ItemPlacementTest, ExclusiveCreateRefusesAnExistingName) {
  SeamTestFolder folder;
  MakeFile(folder, "users.txt", "the user's");
  EXPECT_EQ(CreateFileAt(folder.fd(), "users.txt"), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(folder.Read("users.txt"), "the user's");
}

TEST(ItemPlacementTest, AMoveReplacesOnlyWhenAskedTo) {
  SeamTestFolder folder;
  MakeFile(folder, "kept.txt", "the user's");
  MakeFile(folder, "new.txt", "the archive's");
  EXPECT_EQ(MoveAt(folder.fd(), "new.txt", "kept.txt", false), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(folder.Read("kept.txt"), "the user's");
  // A refused move must also leave the source under its old name, not only spare the target.
  EXPECT_EQ(folder.Read("new.txt"), "the archive's");

  ASSERT_EQ(MoveAt(folder.fd(), "new.txt", "kept.txt", true), 0);
  EXPECT_EQ(folder.Read("kept.txt"), "the archive's");
  EXPECT_EQ(folder.Read("new.txt"), "<missing>");

  // Without replace a free name is still taken and the old name goes, whether MoveAt renames or,
  // on EINVAL, links and then unlinks.
  MakeFile(folder, "other.txt", "other");
  ASSERT_EQ(MoveAt(folder.fd(), "other.txt", "free.txt", false), 0);
  EXPECT_EQ(folder.Read("free.txt"), "other");
  EXPECT_EQ(folder.Read("other.txt"), "<missing>");
}

TEST(ItemPlacementTest, AHardLinkIsAnotherNameOfTheSameFile) {
  SeamTestFolder folder;
  MakeFile(folder, "target.txt", "shared");
  ASSERT_EQ(MakeFolderAt(folder.fd(), "sub"), 0);
  // The link is made in a second folder, so that mixing up MakeHardLinkAt's two descriptors would
  // show.
  ScopedFd sub(OpenFolderAt(folder.fd(), "sub"));
  ASSERT_GE(sub.get(), 0);
  ASSERT_EQ(MakeHardLinkAt(folder.fd(), "target.txt", sub.get(), "link.txt"), 0);
  // The same call again: the name now exists, and it is refused even though it already names this
  // very file.
  EXPECT_EQ(MakeHardLinkAt(folder.fd(), "target.txt", sub.get(), "link.txt"), -1);
  EXPECT_EQ(errno, EEXIST);
  FileStatus target;
  FileStatus link;
  ASSERT_EQ(LookAt(folder.fd(), "target.txt", &target), 0);
  ASSERT_EQ(LookAt(sub.get(), "link.txt", &link), 0);
  EXPECT_TRUE(SameFile(target, link));
  // Removing one name leaves the content reachable through the other, which a copy would pass too;
  // SameFile above rules the copy out.
  ASSERT_EQ(RemoveAt(folder.fd(), "target.txt"), 0);
  EXPECT_EQ(folder.Read("sub/link.txt"), "shared");
}

TEST(ItemPlacementTest, RemovingLeavesFoldersAlone) {
  SeamTestFolder folder;
  ASSERT_EQ(MakeFolderAt(folder.fd(), "sub"), 0);
  // The folder is empty, so only its kind can be the reason for the refusal: unlinkat without
  // AT_REMOVEDIR takes no folder.
  EXPECT_EQ(RemoveAt(folder.fd(), "sub"), -1);
  EXPECT_EQ(errno, EISDIR);
  FileStatus state;
  EXPECT_EQ(LookAt(folder.fd(), "sub", &state), 0);
  EXPECT_EQ(RemoveAt(folder.fd(), "missing"), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST(ItemPlacementTest, ALinkOnTheWayIsNeverFollowed) {
  SeamTestFolder folder;
  ASSERT_EQ(MakeFolderAt(folder.fd(), "inside"), 0);
  FileStatus state;
  // Only EPERM leads to the skip; after another failure the test goes on and stops at the look
  // below, which finds no link.
  if (MakeSymlinkAt(folder.fd(), "link", "inside", LinkKind::kToFolder, kNoTimes) != 0 &&
      errno == EPERM) {
    // A refused link leaves nothing under its name.
    EXPECT_EQ(LookAt(folder.fd(), "link", &state), -1);
    EXPECT_EQ(errno, ENOENT);
    GTEST_SKIP() << "this system lets the process make no symbolic links";
  }
  ASSERT_EQ(LookAt(folder.fd(), "link", &state), 0);
  // Had LookAt followed the link, the kind would be kFolder, that of "inside".
  EXPECT_EQ(state.kind, FileKind::kLink);
  EXPECT_EQ(OpenFolderAt(folder.fd(), "link"), -1);
  // Either answer will do: ELOOP refuses the link as a link, ENOTDIR refuses it as something that
  // is not a folder.
  EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR) << errno;
  // Null times leave just the mode to set; following the link would succeed here and change
  // "inside".
  EXPECT_EQ(SetFolderLookAt(folder.fd(), "link", 0700, nullptr), -1);
  EXPECT_EQ(MakeSymlinkAt(folder.fd(), "link", "elsewhere", LinkKind::kToFile, kNoTimes), -1);
  EXPECT_EQ(errno, EEXIST);
  // Removing the link leaves what it points to.
  ASSERT_EQ(RemoveAt(folder.fd(), "link"), 0);
  // The name itself must be gone, while the folder it pointed to is still found below.
  EXPECT_EQ(LookAt(folder.fd(), "link", &state), -1);
  ASSERT_EQ(LookAt(folder.fd(), "inside", &state), 0);
  EXPECT_EQ(state.kind, FileKind::kFolder);
}

}  // namespace
