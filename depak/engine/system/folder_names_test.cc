#include "depak/engine/system/folder_names.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "depak/engine/system/file_status.h"
#include "depak/engine/system/link_reading.h"
#include "depak/engine/system/system_test_support.h"

namespace {

// Names in UTF-8 that no single-byte code page holds.
const char kFileName[] = "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.txt";
const char kFolderName[] = "\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0";

std::vector<std::string> SortedNames(const std::string &path) {
  std::vector<std::string> names;
  int error = 0;
  EXPECT_TRUE(ReadFolderNames(path, &names, &error)) << error;
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FolderNamesTest, FilesAndFoldersAreListedWithTheirUtf8Names) {
  SystemTestFolder folder;
  WriteTestFile(folder.Join(kFileName), "12345");
  std::filesystem::create_directory(PathOf(folder.Join(kFolderName)));
  WriteTestFile(folder.Join(std::string(kFolderName) + "/inner"), "");
  EXPECT_EQ(SortedNames(folder.path()), (std::vector<std::string>{kFileName, kFolderName}));
  EXPECT_EQ(SortedNames(folder.Join(kFolderName)), std::vector<std::string>{"inner"});
  FileStatus file, subfolder;
  ASSERT_EQ(StatusOfName(folder.Join(kFileName), &file), 0);
  ASSERT_EQ(StatusOfName(folder.Join(kFolderName), &subfolder), 0);
  EXPECT_EQ(file.kind, FileKind::kRegular);
  EXPECT_EQ(file.size, 5u);
  EXPECT_EQ(subfolder.kind, FileKind::kFolder);
  EXPECT_FALSE(SameFile(file, subfolder));
}

TEST(FolderNamesTest, AMissingFolderOrAFileIsNoFolderToRead) {
  SystemTestFolder folder;
  WriteTestFile(folder.Join("file"), "x");
  std::vector<std::string> names;
  int error = 0;
  EXPECT_FALSE(ReadFolderNames(folder.Join("missing"), &names, &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(ReadFolderNames(folder.Join("file"), &names, &error));
  EXPECT_NE(error, 0);
  EXPECT_TRUE(names.empty());
}

// A link is listed and reported as a link, with the target as it was stored, and never followed.
TEST(FolderNamesTest, LinksAreListedAsLinksAndNotFollowed) {
  SystemTestFolder folder;
  std::filesystem::create_directory(PathOf(folder.Join("real")));
  WriteTestFile(folder.Join("real/") + kFileName, "data");
  if (!MakeTestLink(std::string("real/") + kFileName, folder.Join("to-file"), false) ||
      !MakeTestLink("real", folder.Join("to-folder"), true))
    GTEST_SKIP() << "this system makes no symbolic links here";
  EXPECT_EQ(SortedNames(folder.path()), (std::vector<std::string>{"real", "to-file", "to-folder"}));
  struct Case {
    const char *name;
    std::string target;
  } cases[] = {{"to-file", std::string("real/") + kFileName}, {"to-folder", "real"}};
  for (const Case &c : cases) {
    FileStatus link, followed;
    ASSERT_EQ(StatusOfName(folder.Join(c.name), &link), 0);
    ASSERT_EQ(StatusOfTarget(folder.Join(c.name), &followed), 0);
    EXPECT_EQ(link.kind, FileKind::kLink) << c.name;
    EXPECT_FALSE(SameFile(link, followed)) << c.name;
    std::string target;
    EXPECT_EQ(ReadLinkTarget(folder.Join(c.name), link.size, &target), 0);
    EXPECT_EQ(target, c.target);
  }
  FileStatus file;
  ASSERT_EQ(StatusOfName(folder.Join("real"), &file), 0);
  std::string target;
  EXPECT_EQ(ReadLinkTarget(folder.Join("real"), file.size, &target), EINVAL);
}

}  // namespace
