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

// A caller's Unicode command line that the ANSI code page (1252 here)
// cannot hold exactly is refused as a bad command line, with a message:
// run as its best-fit look-alike it would be another command.
TEST_F(WindowsTest, ACommandLineWithCharactersTheCodePageLacksIsRefusedNotRunAsALookAlike) {
  ProcessOptions wide;
  wide.environment = {"OVAK_RUNNER_WIDE=1"};
  const std::vector<std::string> refused[] = {
      {"DePak", "work.txt", "a", "\u03a9mega.zip", "src"},                    // Omega.zip
      {"DePak", "work.txt", "x", "a.zip", "-oout/x\u2215..\u2215..\u2215T"},  // division slash
      {"DePak", "work.txt", "x", "a.zip", "-oout\\x\uff3c..\uff3cT"},         // fullwidth backslash
      {"DePak", "work.txt", "a", "\uff02two", "words\uff02.zip"},  // fullwidth quotation mark
      {"DePak", "work.txt", "a", "\uff07x\uff07.zip"},             // fullwidth apostrophe
      {"DePakGetVersion"},
  };
  for (std::vector<std::string> command : refused) {
    if (command.size() == 1) command.push_back("\u03a9");
    SCOPED_TRACE(command.back());
    ClearCalls();
    fs::remove(workFolder_ + "/work.txt");
    ProcessResult run = Run(command, wide);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.standardError,
              "OVAK.EXE Error Report: \u30b3\u30de\u30f3\u30c9\u30e9\u30a4\u30f3\u306b"
              "ANSI\u30b3\u30fc\u30c9\u30da\u30fc\u30b8\u3067\u8868\u305b\u306a\u3044"
              "\u6587\u5b57\u304c\u3042\u308a\u307e\u3059\n");
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(FileExists(workFolder_ + "/work.txt"));
  }
  // The fixture's own check: what code page 1252 holds (an e with an acute) still runs.
  ClearCalls();
  EXPECT_EQ(Run({"DePak", "work.txt", "a", "caf\u00e9.zip"}, wide).exitStatus, 0);
  Lines calls = Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_NE(calls[2].find("[a caf\\xe9.zip]"), std::string::npos) << calls[2];
}

}  // namespace
