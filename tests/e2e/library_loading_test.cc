// Where ovak finds DEPAK.DLL, and what it does with a library that is
// missing, broken, only in the current folder, or short of entry points.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/ovak_test.h"

namespace {

// Lets an expected log stand inside EXPECT_EQ as Lines({...}), since a bare braced list cannot be
// a macro argument there.
typedef std::vector<std::string> Lines;

// The last two entries, an unknown command and an empty argument list, show that the library
// message comes whether or not there is a valid command to carry out.
const std::vector<std::string> kCommandsOfEveryKind[] = {
    {"fDePakGetVersion"},
    {"DePakGetVersion"},
    {"fDePak", "work.txt", "x"},
    {"fDePakConfigDialog", "work.txt", "0"},
    {"fDePakSetCursorMode", "work.txt", "3"},
    {"fNoSuchCommand", "work.txt"},
    {},
};

class LibraryLoadingTest : public OvakTest {
 protected:
  // Every command shows the library message once, ends with status 0 and
  // leaves the settings and the work file alone.
  void ExpectNoLibrary(const ProcessOptions &options = {}) {
    // RetCode=42 is a value that no run here should produce, so a recorded result would show up as
    // a change when the whole text is compared.
    const std::string settings = "[HESTRAL]\nRetCode=42\nCursorMode=1\n";
    WriteFile(SettingsPath(), settings);
    for (const std::vector<std::string> &command : kCommandsOfEveryKind) {
      SCOPED_TRACE(command.empty() ? "(no arguments)" : command[0]);
      ProcessResult run = Run(command, options);
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(run.standardError, kLibraryMessage);
      EXPECT_EQ(SettingsText(), settings);
      EXPECT_FALSE(FileExists(workFolder_ + "/work.txt"));
      // The log is not cleared between commands, so a call made by an earlier one would still be
      // seen here.
      EXPECT_TRUE(Calls().empty());
    }
  }
};

TEST_F(LibraryLoadingTest, AMissingLibraryIsReportedOnce) {
  InstallLibrary("");
  ExpectNoLibrary();
}

struct BrokenCase {
  std::string name;
  std::string content;
};

TEST_F(LibraryLoadingTest, ALibraryThatIsNoLoadableObjectIsReportedOnce) {
  std::string elf;
  ASSERT_TRUE(ReadFile(kFakeLibrary, &elf));
  const BrokenCase cases[] = {
      {"a text file", "this is not a library\n"},
      {"an empty file", ""},
      {"a truncated ELF object", elf.substr(0, 256)},
  };
  for (const BrokenCase &c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(programFolder_ + "/DEPAK.DLL", c.content);
    ExpectNoLibrary();
  }
  // mkdir fails on a path that exists, so the last broken file has to go before a folder can take
  // its name.
  std::filesystem::remove(programFolder_ + "/DEPAK.DLL");
  ASSERT_EQ(mkdir((programFolder_ + "/DEPAK.DLL").c_str(), 0755), 0);
  SCOPED_TRACE("a folder");
  ExpectNoLibrary();
}

TEST_F(LibraryLoadingTest, ALibraryInTheCurrentFolderIsNeverLoaded) {
  InstallLibrary("");
  // The work folder is the current folder of these runs, so this copy would be found by a search
  // that looked there.
  std::filesystem::copy_file(kFakeLibrary, workFolder_ + "/DEPAK.DLL");
  ExpectNoLibrary();
}

TEST_F(LibraryLoadingTest, ALibraryBrokenBesideOvakIsReportedEvenWithAGoodOneInTheCurrentFolder) {
  // The full library waits in the current folder: if a failed load fell back to it, the message
  // would be missing.
  WriteFile(programFolder_ + "/DEPAK.DLL", "not a library");
  std::filesystem::copy_file(kFakeLibrary, workFolder_ + "/DEPAK.DLL");
  ExpectNoLibrary();
}

TEST_F(LibraryLoadingTest, WithoutALibraryBesideOvakTheLoadersSearchFindsIt) {
  if (UnderWine()) GTEST_SKIP() << "Windows has no LD_LIBRARY_PATH; its system folder is tested";
  // SetUp has already put a library beside ovak; it must go, or the search path would not be
  // needed to get a result of 7.
  InstallLibrary("");
  std::string searched = temp_.Join("searched");
  ASSERT_EQ(mkdir(searched.c_str(), 0755), 0);
  std::filesystem::copy_file(kFakeLibrary, searched + "/DEPAK.DLL");
  Script("DePakGetRunning result 7\n");
  ProcessOptions options;
  // RunProgram unsets LD_LIBRARY_PATH unless the test's own options name it, so it has to be
  // passed here and not set in the test process.
  options.environment = {"LD_LIBRARY_PATH=" + searched};
  EXPECT_EQ(Run({"fDePakGetRunning"}, options).exitStatus, 7);
  EXPECT_EQ(Setting("RetCode"), "7");
  EXPECT_EQ(Calls(), Lines({"DePakGetRunning"}));
}

TEST_F(LibraryLoadingTest, TheLibraryBesideOvakComesBeforeTheLoadersSearch) {
  if (UnderWine()) GTEST_SKIP() << "Windows has no LD_LIBRARY_PATH; its system folder is tested";
  std::string searched = temp_.Join("searched");
  ASSERT_EQ(mkdir(searched.c_str(), 0755), 0);
  // The partial library has no DePakGetRunning, so a result of 7 together with the logged call can
  // come from the full one beside ovak alone. With two equal libraries the test could not tell
  // which was loaded.
  std::filesystem::copy_file(kPartialFakeLibrary, searched + "/DEPAK.DLL");
  Script("DePakGetRunning result 7\n");
  ProcessOptions options;
  options.environment = {"LD_LIBRARY_PATH=" + searched};
  EXPECT_EQ(Run({"DePakGetRunning"}, options).exitStatus, 7);
  EXPECT_EQ(Calls(), Lines({"DePakGetRunning"}));
}

TEST_F(LibraryLoadingTest, OvakStartedThroughALinkUsesTheLibraryBesideTheRealFile) {
  if (UnderWine()) GTEST_SKIP() << "Windows names the program by the path it was started with";
  std::string links = temp_.Join("links");
  ASSERT_EQ(mkdir(links.c_str(), 0755), 0);
  std::filesystem::create_symlink(programFolder_ + "/ovak", links + "/ovak");
  // The partial library beside the link is a decoy: loading it would give neither the 7 nor the
  // logged call, while the full library lies beside the file that the link points to.
  std::filesystem::copy_file(kPartialFakeLibrary, links + "/DEPAK.DLL");
  Script("DePakGetRunning result 7\n");
  EXPECT_EQ(RunProgram(links + "/ovak", {"DePakGetRunning"}).exitStatus, 7);
  EXPECT_EQ(Calls(), Lines({"DePakGetRunning"}));
}

struct PartialCase {
  std::vector<std::string> args;
  std::string retCode;
};

// The script offers 7 for three functions that the partial library lacks, so a 7 would mean that a
// call got through. A missing entry point is recorded as -32768 instead.
TEST_F(LibraryLoadingTest, ACommandWhoseEntryPointIsMissingFails) {
  InstallLibrary(kPartialFakeLibrary);
  Script("DePakGetRunning result 7\nDePak result 7\nDePakConfigDialog result 7\n");
  const PartialCase cases[] = {
      {{"fDePakGetRunning"}, "-32768"},
      {{"fDePak", "work.txt", "x"}, "-32768"},
      {{"fDePakConfigDialog", "work.txt", "0"}, "-32768"},
      {{"fDePakGetVersion"}, "1"},
      {{"fDePakSetCursorMode", "work.txt", "3"}, "1"},
  };
  for (const PartialCase &c : cases) {
    SCOPED_TRACE(c.args[0]);
    ClearCalls();
    ProcessResult run = Run(c.args);
    // The exit status is the low byte of the result: -32768 is 0x8000, whose low byte is 0, while
    // 1 stays 1.
    EXPECT_EQ(run.exitStatus, c.retCode == "1" ? 1 : 0);
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(Setting("RetCode"), c.retCode);
    // rfind with position 0 tests for a prefix. Set-mode calls are allowed because an archive
    // command hands over the stored modes before it reaches its own function; any other logged
    // call fails the case.
    for (const std::string &call : Calls()) EXPECT_EQ(call.rfind("DePakSet", 0), 0u) << call;
  }
}

// Both modes are stored, but the partial library takes just the background mode. The log must show
// that call followed directly by the check, and the check's result of 5 must survive the skipped
// step.
TEST_F(LibraryLoadingTest, AMissingSetModeEntryPointIsSkipped) {
  InstallLibrary(kPartialFakeLibrary);
  WriteFile(SettingsPath(), "[HESTRAL]\nGroundMode=4\nCursorMode=3\n");
  Script("DePakCheckArchive result 5\n");
  EXPECT_EQ(Run({"fDePakCheckArchive", "work.txt", "arc.zip", "1"}).exitStatus, 5);
  EXPECT_EQ(Setting("RetCode"), "5");
  EXPECT_EQ(Calls(), Lines({"DePakSetBackGroundMode 4", "DePakCheckArchive [arc.zip] 1"}));
}

}  // namespace
