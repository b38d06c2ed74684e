// What only the Windows build does: the safe library search, whose folders
// are the program's own and the system folder, and the settings file in the
// Windows folder.

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/ovak_test.h"

namespace {

namespace fs = std::filesystem;

typedef std::vector<std::string> Lines;

class WindowsTest : public OvakTest {
 protected:
  void TearDown() override { fs::remove(SystemLibrary()); }

  static std::string SystemLibrary() { return WineSystemFolder() + "/DEPAK.DLL"; }

  // A folder of the test's own holding a copy of library as DEPAK.DLL.
  std::string FolderWithLibrary(const std::string &name, const std::string &library) {
    std::string folder = temp_.Join(name);
    fs::create_directory(folder);
    fs::copy_file(library, folder + "/DEPAK.DLL");
    return folder;
  }
};

TEST_F(WindowsTest, ALibraryInTheSystemFolderIsLoaded) {
  InstallLibrary("");
  fs::copy_file(kFakeLibrary, SystemLibrary());
  Script("DePakGetRunning result 7\n");
  EXPECT_EQ(Run({"fDePakGetRunning"}).exitStatus, 7);
  EXPECT_EQ(Setting("RetCode"), "7");
  EXPECT_EQ(Calls(), Lines({"DePakGetRunning"}));
}

TEST_F(WindowsTest, TheLibraryBesideOvakComesBeforeTheSystemFolder) {
  fs::copy_file(kPartialFakeLibrary, SystemLibrary());
  Script("DePakGetRunning result 7\n");
  EXPECT_EQ(Run({"DePakGetRunning"}).exitStatus, 7);
  EXPECT_EQ(Calls(), Lines({"DePakGetRunning"}));
}

// A plain LoadLibrary would search the current folder and every folder on
// PATH; the safe search finds neither copy.
TEST_F(WindowsTest, ALibraryInTheCurrentFolderOrOnThePathIsNeverLoaded) {
  InstallLibrary("");
  fs::copy_file(kFakeLibrary, workFolder_ + "/DEPAK.DLL");
  std::string onPath = FolderWithLibrary("on-path", kFakeLibrary);
  ProcessOptions options;
  options.environment = {"WINEPATH=" + WindowsPath(onPath)};
  const std::vector<std::string> commands[] = {{"fDePakGetVersion"}, {"fDePak", "work.txt", "x"}};
  for (const std::vector<std::string> &command : commands) {
    SCOPED_TRACE(command[0]);
    ProcessResult run = Run(command, options);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.standardError, kLibraryMessage);
    EXPECT_EQ(Setting("RetCode"), std::nullopt);
    EXPECT_TRUE(Calls().empty());
  }
}

TEST_F(WindowsTest, TheSettingsFileIsTheOneInTheWindowsFolder) {
  EXPECT_EQ(Run({"DePakSetCursorMode", "work.txt", "4"}).exitStatus, 1);
  EXPECT_EQ(Setting("CursorMode"), "4");
  EXPECT_EQ(Run({"DePakGetCursorMode"}).exitStatus, 4);
  for (const std::string &folder : {workFolder_, programFolder_, configFolder_})
    EXPECT_FALSE(FileExists(folder + "/ARCHIVER.INI")) << folder;
}

}  // namespace
