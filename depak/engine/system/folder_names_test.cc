/*
 * Checks folder listing together with the status and link calls, on files, folders and links made
 * for each test. Names hold non-ASCII UTF-8, so a call that changed their bytes would miss the
 * file or return another name. Listings are compared sorted, because ReadFolderNames keeps
 * whatever order the system gives.
 */
#include "depak/engine/system/folder_names.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "depak/engine/system/file_status.h"
#include "depak/engine/system/link_reading.h"
#include "depak/engine/system/seam_test_items.h"

namespace {

// Names in UTF-8 that no single-byte code page holds.
const char kFileName[] = "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.txt";
// Its first byte, 0xd0, is above the 0x63 that starts kFileName, so it comes second in the sorted
// listing.
const char kFolderName[] = "\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0";

std::vector<std::string> SortedNames(const std::string &path) {
  std::vector<std::string> names;
  int error = 0;
  EXPECT_TRUE(ReadFolderNames(path, &names, &error)) << error;
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FolderNamesTest, FilesAndFoldersAreListedWithTheirUtf8Names) {
  SeamTestFolder folder;
  WriteTestFile(NameIn(folder, kFileName), "12345");
  std::filesystem::create_directory(PathOf(NameIn(folder, kFolderName)));
  // This file must be missing from the outer listing below, which shows that a listing does not
  // descend into subfolders.
  WriteTestFile(NameIn(folder, std::string(kFolderName) + "/inner"), "");
  EXPECT_EQ(SortedNames(folder.path().u8string()),
            (std::vector<std::string>{kFileName, kFolderName}));
  EXPECT_EQ(SortedNames(NameIn(folder, kFolderName)), std::vector<std::string>{"inner"});
  FileStatus file, subfolder;
  ASSERT_EQ(StatusOfName(NameIn(folder, kFileName), &file), 0);
  ASSERT_EQ(StatusOfName(NameIn(folder, kFolderName), &subfolder), 0);
  EXPECT_EQ(file.kind, FileKind::kRegular);
  EXPECT_EQ(file.size, 5u);
  EXPECT_EQ(subfolder.kind, FileKind::kFolder);
  EXPECT_FALSE(SameFile(file, subfolder));
}

TEST(FolderNamesTest, AMissingFolderOrAFileIsNoFolderToRead) {
  SeamTestFolder folder;
  WriteTestFile(NameIn(folder, "file"), "x");
  std::vector<std::string> names;
  int error = 0;
  EXPECT_FALSE(ReadFolderNames(NameIn(folder, "missing"), &names, &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(ReadFolderNames(NameIn(folder, "file"), &names, &error));
  EXPECT_NE(error, 0);
  // Both failed calls shared this vector, so neither may have appended a name.
  EXPECT_TRUE(names.empty());
}

// A link is listed and reported as a link, with the target as it was stored, and never followed.
TEST(FolderNamesTest, LinksAreListedAsLinksAndNotFollowed) {
  SeamTestFolder folder;
  std::filesystem::create_directory(PathOf(NameIn(folder, "real")));
  WriteTestFile(NameIn(folder, std::string("real/") + kFileName), "data");
  // A relative target starts from the folder that holds the link, so both reach what was made
  // above. If either link cannot be made, the test is skipped rather than failed.
  if (!MakeTestLink(std::string("real/") + kFileName, NameIn(folder, "to-file"), false) ||
      !MakeTestLink("real", NameIn(folder, "to-folder"), true))
    GTEST_SKIP() << "this system makes no symbolic links here";
  EXPECT_EQ(SortedNames(folder.path().u8string()),
            (std::vector<std::string>{"real", "to-file", "to-folder"}));
  struct Case {
    const char *name;
    std::string target;
  } cases[] = {{"to-file", std::string("real/") + kFileName}, {"to-folder", "real"}};
  for (const Case &c : cases) {
    FileStatus link, followed;
    ASSERT_EQ(StatusOfName(NameIn(folder, c.name), &link), 0);
    ASSERT_EQ(StatusOfTarget(NameIn(folder, c.name), &followed), 0);
    EXPECT_EQ(link.kind, FileKind::kLink) << c.name;
    // Had StatusOfName followed the link, both statuses would be of one file and SameFile would be
    // true.
    EXPECT_FALSE(SameFile(link, followed)) << c.name;
    std::string target;
    EXPECT_EQ(ReadLinkTarget(NameIn(folder, c.name), link.size, &target), 0);
    EXPECT_EQ(target, c.target);
  }
  FileStatus file;
  ASSERT_EQ(StatusOfName(NameIn(folder, "real"), &file), 0);
  std::string target;
  // The error comes back as the return value, 0 meaning success; a folder that is no link gives
  // EINVAL.
  EXPECT_EQ(ReadLinkTarget(NameIn(folder, "real"), file.size, &target), EINVAL);
}

}  // namespace
