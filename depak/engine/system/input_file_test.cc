/*
 * Checks how OpenInputFile treats each InputUse, given regular files, links, and things that are
 * not files. The tests make items in a temporary folder, open them by path, and compare the
 * returned status with the one found by name or with the expected errno. KindOpened folds an open
 * and its failure into one kind plus an error number, so that one loop can run over every use. On
 * Windows a further test holds the archive open and probes which other opens succeed meanwhile.
 */
#include "depak/engine/system/input_file.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "depak/engine/system/seam_test_items.h"

namespace {

// The loops below cover only the uses listed here, so a value added to InputUse must be added here
// too.
const InputUse kEveryUse[] = {InputUse::kArchive, InputUse::kArchiveTarget, InputUse::kListFile,
                              InputUse::kFileToAdd};

// Opens path for use; the kind it was found to be, or kOther with errno in *error when the open
// itself refused it.
FileKind KindOpened(const std::string &path, InputUse use, int *error) {
  FileStatus status;
  int fd = OpenInputFile(path, use, &status);
  *error = fd < 0 ? errno : 0;
  // kOther alone is ambiguous, as an opened item may have that kind too; a nonzero *error marks
  // the failed open.
  if (fd < 0) return FileKind::kOther;
  close(fd);
  return status.kind;
}

TEST(InputFileTest, ARegularFileOpensWithItsSizeAndIdentity) {
  SeamTestFolder folder;
  WriteTestFile(NameIn(folder, "a.txt"), "twelve bytes");
  for (InputUse use : kEveryUse) {
    FileStatus opened;
    int fd = OpenInputFile(NameIn(folder, "a.txt"), use, &opened);
    ASSERT_GE(fd, 0) << static_cast<int>(use);
    // Larger than the 12 bytes of "twelve bytes", so a read that returns exactly 12 also shows
    // that the file holds nothing more.
    char bytes[32];
    EXPECT_EQ(read(fd, bytes, sizeof bytes), 12);
    close(fd);
    FileStatus named;
    ASSERT_EQ(StatusOfName(NameIn(folder, "a.txt"), &named), 0);
    EXPECT_EQ(opened.kind, FileKind::kRegular);
    EXPECT_EQ(opened.size, 12u);
    // The status came with the descriptor and named from a separate lookup by name; their match
    // proves that the file opened is the one at that path.
    EXPECT_TRUE(SameFile(opened, named));
  }
}

// None of these may be waited on: the test would hang, not fail, if one were.
TEST(InputFileTest, WhatIsNoRegularFileIsRefusedAtOnce) {
  SeamTestFolder folder;
  TestPipe pipe(folder);
  ASSERT_TRUE(pipe.made());
  std::filesystem::create_directory(PathOf(NameIn(folder, "sub")));
  // Each of the three is tried with all four uses, giving twelve opens, none of which may report a
  // regular file.
  const std::string notFiles[] = {pipe.path(), NameIn(folder, "sub"), TestDevicePath()};
  for (const std::string &path : notFiles) {
    for (InputUse use : kEveryUse) {
      int error = 0;
      FileKind kind = KindOpened(path, use, &error);
      EXPECT_NE(kind, FileKind::kRegular) << path;
      // Two outcomes pass: the open succeeds and reports some other kind, or it fails, and then
      // only with ENXIO.
      if (kind == FileKind::kOther && error != 0) {
        EXPECT_EQ(error, ENXIO) << path;
      }
    }
  }
  int error = 0;
  EXPECT_EQ(KindOpened(NameIn(folder, "sub"), InputUse::kArchive, &error), FileKind::kFolder);
  // A missing name also comes back as kOther, so the errno check that follows is what tells it
  // from an opened item.
  EXPECT_EQ(KindOpened(NameIn(folder, "missing"), InputUse::kArchive, &error), FileKind::kOther);
  EXPECT_EQ(error, ENOENT);
}

TEST(InputFileTest, ALinkIsFollowedOnlyWhereTheUseAllowsIt) {
  SeamTestFolder folder;
  WriteTestFile(NameIn(folder, "target.txt"), "data");
  if (!MakeTestLink("target.txt", NameIn(folder, "link"), false))
    GTEST_SKIP() << "this system makes no symbolic links here";
  FileStatus target;
  ASSERT_EQ(StatusOfName(NameIn(folder, "target.txt"), &target), 0);
  struct Case {
    InputUse use;
    bool follows;
  } cases[] = {{InputUse::kArchive, true},
               {InputUse::kListFile, true},
               {InputUse::kArchiveTarget, false},
               {InputUse::kFileToAdd, false}};
  for (const Case &c : cases) {
    FileStatus status;
    int fd = OpenInputFile(NameIn(folder, "link"), c.use, &status);
    // Saved at once, because the assertions and calls below could change errno before it is
    // compared.
    int error = errno;
    if (c.follows) {
      ASSERT_GE(fd, 0);
      // The status must describe the target and not the link, which shows that the link was
      // followed.
      EXPECT_TRUE(SameFile(status, target));
      close(fd);
    } else {
      EXPECT_LT(fd, 0);
      EXPECT_EQ(error, ELOOP);
    }
  }
}

#ifdef _WIN32
// Others may read the archive while it is read, and its update may rename over it, but nobody
// may write to it meanwhile; files to add and list files stay open to writers, as on Linux.
TEST(InputFileTest, WhileTheArchiveIsReadNobodyWritesToIt) {
  SeamTestFolder folder;
  WriteTestFile(NameIn(folder, "a.zip"), "archive");
  std::wstring wide;
  WideFromUtf8(NameIn(folder, "a.zip").c_str(), &wide);
  // This probe shares reading, writing and deleting, so it does not itself object to the
  // descriptor already open; a refusal then comes from what that descriptor denies to others.
  auto opens = [&](DWORD access) {
    HANDLE other =
        CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (other == INVALID_HANDLE_VALUE) return false;
    CloseHandle(other);
    return true;
  };
  struct Case {
    InputUse use;
    bool writable;
  } cases[] = {{InputUse::kArchive, false},
               {InputUse::kArchiveTarget, false},
               {InputUse::kListFile, true},
               {InputUse::kFileToAdd, true}};
  for (const Case &c : cases) {
    FileStatus status;
    int fd = OpenInputFile(NameIn(folder, "a.zip"), c.use, &status);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(opens(GENERIC_READ));
    EXPECT_EQ(opens(GENERIC_WRITE), c.writable) << static_cast<int>(c.use);
    close(fd);
  }
  // With the last descriptor closed, writing is possible again, so the refusals above came from
  // the open archive and not from the file's permissions.
  EXPECT_TRUE(opens(GENERIC_WRITE));
}
#endif

}  // namespace
