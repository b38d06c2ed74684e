// The walk's contract: folders opened one part at a time from a descriptor,
// what a name holds told without following it, at any depth.
#include "depak/engine/system/folder_walk.h"

#include <errno.h>
#include <gtest/gtest.h>

#include "depak/engine/system/file_io.h"
#include "depak/engine/system/item_placement.h"
#include "depak/engine/system/seam_test_folder.h"

namespace {

// Walks top, then sub, then file purely through descriptors. Each errno check stands directly
// after the call that set it, since a later call may overwrite the value.
TEST(FolderWalkTest, OpensFoldersPartByPartAndTellsWhatANameHolds) {
  SeamTestFolder top;
  ASSERT_EQ(MakeFolderAt(top.fd(), "sub"), 0);
  EXPECT_EQ(MakeFolderAt(top.fd(), "sub"), -1);
  EXPECT_EQ(errno, EEXIST);
  ScopedFd sub(OpenFolderAt(top.fd(), "sub"));
  ASSERT_GE(sub.get(), 0);
  ScopedFd file(CreateFileAt(sub.get(), "file"));
  ASSERT_GE(file.get(), 0);
  ASSERT_TRUE(file.Close());

  FileStatus folderState;
  FileStatus fileState;
  ASSERT_EQ(LookAt(top.fd(), "sub", &folderState), 0);
  EXPECT_EQ(folderState.kind, FileKind::kFolder);
  // The lookups below go through the copy, so they pass only if the duplicate reaches the same
  // folder as the descriptor it came from.
  ScopedFd copy(DuplicateFolder(sub.get()));
  ASSERT_GE(copy.get(), 0);
  ASSERT_EQ(LookAt(copy.get(), "file", &fileState), 0);
  EXPECT_EQ(fileState.kind, FileKind::kRegular);
  EXPECT_FALSE(SameFile(fileState, folderState));
  // The system's own name for the file, whatever separator it uses.
  std::string path = PathInFolder(copy.get(), "file");
  // Both accepted endings are 9 characters long (1 + 3 + 1 + 4). The size check comes first
  // because size() - 9 is unsigned and would wrap for a shorter path, making substr throw.
  std::string tail = path.size() < 9 ? "" : path.substr(path.size() - 9);
  EXPECT_TRUE(tail == "/sub/file" || tail == "\\sub\\file") << path;
  // The ending alone would also fit some other folder's sub/file; finding top's own folder name in
  // the path ties it to this one.
  EXPECT_NE(path.find(top.path().filename().u8string()), std::string::npos) << path;

  EXPECT_EQ(OpenFolderAt(sub.get(), "file"), -1);
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_EQ(OpenFolderAt(top.fd(), "missing"), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(LookAt(top.fd(), "missing", &fileState), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST(FolderWalkTest, MakesADestinationPathWithTheFoldersAboveIt) {
  SeamTestFolder top;
  std::string destination = top.At("a/b/c").u8string();
  ASSERT_EQ(MakeFolderPath(destination), 0);
  EXPECT_EQ(MakeFolderPath(destination), 0);  // already there
  ScopedFd folder(OpenFolderPath(destination));
  ASSERT_GE(folder.get(), 0);
  ScopedFd file(CreateFileAt(folder.get(), "inside"));
  ASSERT_GE(file.get(), 0);
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(top.Read("a/b/c/inside"), "");
  // Opening by whole path must fail on a regular file just as OpenFolderAt does, with the same
  // errno.
  EXPECT_EQ(OpenFolderPath(top.At("a/b/c/inside").u8string()), -1);
  EXPECT_EQ(errno, ENOTDIR);
}

TEST(FolderWalkTest, NamesBeyondTheOldWindowsLimitWork) {
  // Six parts of 120 letters: far past the 260 characters of a Windows path.
  SeamTestFolder top;
  const std::string part(120, 'p');
  // Starts from a duplicate because the loop replaces current at each level, while top must keep
  // its own descriptor for the final Read.
  ScopedFd current(DuplicateFolder(top.fd()));
  std::string relative;
  for (int depth = 0; depth < 6; ++depth) {
    ASSERT_EQ(MakeFolderAt(current.get(), part), 0) << "depth " << depth;
    // The argument is evaluated before Reset runs, so the child is opened through the parent's
    // descriptor while current still holds it.
    current.Reset(OpenFolderAt(current.get(), part));
    ASSERT_GE(current.get(), 0) << "depth " << depth;
    // Each level adds 121 characters, so relative ends at 726 with a trailing slash, and a file
    // name can be appended directly.
    relative += part + "/";
  }
  ScopedFd file(CreateFileAt(current.get(), "deep.txt"));
  ASSERT_GE(file.get(), 0);
  ASSERT_EQ(WriteFileAt(file.get(), "deep", 4, 0), 4);
  ASSERT_TRUE(file.Close());
  ASSERT_EQ(MoveAt(current.get(), "deep.txt", "moved.txt", false), 0);
  EXPECT_EQ(top.Read(relative + "moved.txt"), "deep");
  FileStatus state;
  ASSERT_EQ(LookAt(current.get(), "moved.txt", &state), 0);
  EXPECT_EQ(state.kind, FileKind::kRegular);
}

}  // namespace
