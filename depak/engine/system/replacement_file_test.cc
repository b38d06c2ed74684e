#include "depak/engine/system/replacement_file.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "depak/engine/system/input_file.h"
#include "depak/engine/system/seam_test_items.h"

#ifdef _WIN32
#include <aclapi.h>
#include <io.h>
#endif

namespace {

std::vector<std::string> NamesIn(const SeamTestFolder &folder) {
  std::vector<std::string> names;
  for (const auto &item : std::filesystem::directory_iterator(folder.path()))
    names.push_back(item.path().filename().u8string());
  std::sort(names.begin(), names.end());
  return names;
}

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
  std::string archive_ = NameIn(folder_, "a.zip");
  FileStatus old_;
};

TEST_F(ReplacementFileTest, TheNewBytesAreSeenOnlyOnceTheyAreInPlace) {
  ReplacementFile file;
  ASSERT_EQ(CreateReplacementFile(archive_, &old_, &file), 0);
  Write(file, "new bytes");
  EXPECT_EQ(ReadTestFile(archive_), "old bytes");
  ASSERT_EQ(SetFinalAccess(&file), 0);
  if (file.unnamed) {
    ASSERT_EQ(NameReplacementFile(archive_, &file), 0);
  }
  EXPECT_FALSE(file.unnamed);
  EXPECT_EQ(file.name.compare(0, archive_.size() + 5, archive_ + kReplacementInfix), 0);
  EXPECT_EQ(ReadTestFile(archive_), "old bytes");
  ASSERT_EQ(close(file.fd), 0);
  file.fd = -1;
  ASSERT_EQ(PutReplacementInPlace(file, archive_), 0);
  EXPECT_EQ(ReadTestFile(archive_), "new bytes");
  EXPECT_EQ(NamesIn(folder_), std::vector<std::string>{"a.zip"});
  FileStatus now;
  ASSERT_EQ(StatusOfName(archive_, &now), 0);
  EXPECT_TRUE(SameFile(now, file.status));
  EXPECT_FALSE(SameFile(now, old_));
}

// Dropped while written, and once finished (a read-only archive's copy is read-only by then).
TEST_F(ReplacementFileTest, AnAbandonedCopyLeavesTheOldArchiveAndNothingElse) {
  std::filesystem::permissions(PathOf(archive_), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::group_read |
                                                     std::filesystem::perms::others_read);
  ASSERT_EQ(StatusOfName(archive_, &old_), 0);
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
    bool hadName = !file.unnamed && !file.name.empty();
    EXPECT_EQ(DropReplacementFile(&file), hadName);
    EXPECT_EQ(file.fd, -1);
    EXPECT_EQ(ReadTestFile(archive_), "old bytes");
    EXPECT_EQ(NamesIn(folder_), std::vector<std::string>{"a.zip"}) << finished;
  }
}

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
// The access entries of what handle is open on, as bytes.
std::string AccessListOf(HANDLE handle) {
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  EXPECT_EQ(GetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &list, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  std::string entries;
  for (DWORD i = 0; list && i < list->AceCount; ++i) {
    ACE_HEADER *entry = nullptr;
    if (GetAce(list, i, reinterpret_cast<void **>(&entry)))
      entries.append(reinterpret_cast<const char *>(entry), entry->AceSize);
  }
  LocalFree(descriptor);
  return entries;
}

std::string AccessListOf(const std::string &path) {
  std::wstring wide;
  WideFromUtf8(path.c_str(), &wide);
  HANDLE handle = CreateFileW(wide.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(handle, INVALID_HANDLE_VALUE);
  std::string entries = AccessListOf(handle);
  CloseHandle(handle);
  return entries;
}

// An archive that only its owner may open: its copy has the archive's access
// list from its creation, not the wider one that a new file gets.
TEST_F(ReplacementFileTest, TheCopyHasTheArchivesAccessListFromTheStart) {
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  std::vector<char> user(256);
  DWORD size = 0;
  ASSERT_TRUE(
      GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &size));
  CloseHandle(token);
  std::vector<char> listBytes(512);
  PACL list = reinterpret_cast<PACL>(listBytes.data());
  ASSERT_TRUE(InitializeAcl(list, static_cast<DWORD>(listBytes.size()), ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAce(list, ACL_REVISION, FILE_ALL_ACCESS,
                                  reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid));
  std::wstring wide;
  WideFromUtf8(archive_.c_str(), &wide);
  ASSERT_EQ(SetNamedSecurityInfoW(&wide[0], SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, list, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  WriteTestFile(NameIn(folder_, "plain"), "");
  // Wine answers success and keeps the list that the file's Unix mode gives: nothing to show.
  if (AccessListOf(archive_) == AccessListOf(NameIn(folder_, "plain")))
    GTEST_SKIP() << "this system keeps no access list of the archive's own";
  ReplacementFile file;
  ASSERT_EQ(CreateReplacementFile(archive_, &old_, &file), 0);
  EXPECT_EQ(AccessListOf(reinterpret_cast<HANDLE>(_get_osfhandle(file.fd))),
            AccessListOf(archive_));
  DropReplacementFile(&file);
}

// Windows has no unnamed file: what a killed update left is removed by the next one, and only that.
TEST_F(ReplacementFileTest, LeftoversOfAKilledUpdateGoAndNothingElseDoes) {
  struct Case {
    const char *suffix;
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
  DropReplacementFile(&file);
  EXPECT_EQ(NamesIn(folder_),
            (std::vector<std::string>{"a.zip", "a.zip.new-notes", "a.zip.new-xyz789"}));
}
#endif

}  // namespace
