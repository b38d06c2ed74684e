// The surface of DEPAK.DLL: what it exports and needs, the modes it keeps
// for the process, and how its calls treat their arguments and the engine.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "depak/result_codes.h"
#include "tests/depak_library/library_fixture.h"
#include "tests/depak_library/observation.h"
#include "tests/support/process.h"

namespace {

// Gathers the distinct whitespace-separated fields at a zero-based column. A line with fewer
// fields adds nothing, because the extraction fails before the index gets to the column.
std::set<std::string> Words(const std::string &text, size_t column) {
  std::set<std::string> words;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string field;
    for (size_t i = 0; i <= column && fields >> field; ++i)
      if (i == column) words.insert(field);
  }
  return words;
}

TEST(DepakFile, ExportsExactlyTheTenEntryPointsAndTheStreamedCommand) {
  ProcessResult symbols =
      RunProcess({"/usr/bin/nm", "-D", "--defined-only", BuildPath("DEPAK.DLL")});
  ASSERT_EQ(symbols.exitStatus, 0) << symbols.standardError;
  // nm prints address, type and name for a defined symbol, so column 2 holds the name. Comparing
  // whole sets makes an extra export fail the test just as a missing one does.
  EXPECT_EQ(Words(symbols.standardOutput, 2),
            (std::set<std::string>{
                "DePak", "DePakCheckArchive", "DePakConfigDialog", "DePakSetCursorMode",
                "DePakGetCursorMode", "DePakSetBackGroundMode", "DePakGetBackGroundMode",
                "DePakSetCursorInterval", "DePakGetCursorInterval", "DePakGetRunning",
                "DePakStream"}));
}

TEST(DepakFile, NeedsNothingButTheCLibrary) {
  ProcessResult dynamic = RunProcess({"/usr/bin/readelf", "-d", BuildPath("DEPAK.DLL")});
  ASSERT_EQ(dynamic.exitStatus, 0) << dynamic.standardError;
  std::istringstream lines(dynamic.standardOutput);
  int needed = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("(NEEDED)") == std::string::npos) continue;
    ++needed;
    // A line such as "(NEEDED) Shared library: [libc.so.6]" is cut first after the '[' and then
    // before the ']', leaving "libc.so.6".
    std::string library = line.substr(line.find('[') + 1);
    library = library.substr(0, library.find(']'));
    // The sanitizer runtimes come only with a sanitizer build.
    bool allowed = library == "libc.so.6" || library == "libdl.so.2" || library == "libm.so.6" ||
                   library.rfind("libasan.so", 0) == 0 || library.rfind("libubsan.so", 0) == 0;
    EXPECT_TRUE(allowed) << "DEPAK.DLL needs " << library;
  }
  // Without this check, output with no NEEDED line would pass, since the loop would have tested
  // nothing.
  EXPECT_GT(needed, 0);
}

class DepakModesTest : public DepakLibraryTest {};

TEST_F(DepakModesTest, StartAtZeroWithTheDefaultInterval) {
  EXPECT_EQ(library_.getBackGroundMode(), 0);
  EXPECT_EQ(library_.getCursorMode(), 0);
  EXPECT_EQ(library_.getCursorInterval(), 500);
}

TEST_F(DepakModesTest, SetReturnsThePreviousModeAndLeavesTheOtherAlone) {
  // Each row pairs a setter with its own getter and with the getter of the other mode, so one loop
  // checks both modes and that neither setter disturbs the other.
  struct Mode {
    const char *name;
    DePakSetCursorModeProc set;
    DePakGetCursorModeProc get;
    DePakGetCursorModeProc getOther;
  } modes[] = {
      {"background", library_.setBackGroundMode, library_.getBackGroundMode,
       library_.getCursorMode},
      {"cursor", library_.setCursorMode, library_.getCursorMode, library_.getBackGroundMode},
  };
  for (const Mode &mode : modes) {
    SCOPED_TRACE(mode.name);
    int16_t other = mode.getOther();
    int16_t previous = mode.get();
    // Includes both ends of the signed 16-bit range. Each set must return the value stored just
    // before it: setting -32768 returns 1, and setting 32767 then returns -32768.
    for (int16_t value : {1, -32768, 32767, 0}) {
      EXPECT_EQ(mode.set(value), previous);
      EXPECT_EQ(mode.get(), value);
      previous = value;
    }
    EXPECT_EQ(mode.getOther(), other);
    mode.set(3);  // so that the next mode has a non-zero neighbour to leave alone
  }
}

TEST_F(DepakModesTest, CursorIntervalZeroMeansTheDefault) {
  EXPECT_EQ(library_.setCursorInterval(250), 500);
  EXPECT_EQ(library_.getCursorInterval(), 250);
  // The setter returns the interval it replaces, here 250. The zero itself is not kept: the getter
  // then reads 500.
  EXPECT_EQ(library_.setCursorInterval(0), 250);
  EXPECT_EQ(library_.getCursorInterval(), 500);
  library_.setCursorInterval(65535);
  // The getter gives 65535 back unchanged; only the setter's return value is narrowed to a signed
  // result.
  EXPECT_EQ(library_.getCursorInterval(), 65535);
  EXPECT_EQ(library_.setCursorInterval(1), -1);  // 65535 read as a signed 16-bit result
}

class DepakCallTest : public DepakLibraryTest {};

TEST_F(DepakCallTest, NullArgumentsAreABadCommandLine) {
  // Starts non-empty so that the empty string afterwards proves the failing call cleared the
  // buffer. The size passed is 7, one less than the array, because the terminator is not counted
  // in it.
  char output[8] = "stale";
  EXPECT_EQ(library_.dePak(nullptr, output, sizeof output - 1), kDepakBadCommandLine);
  EXPECT_STREQ(output, "");
  EXPECT_EQ(library_.dePak("observe", nullptr, 0), kDepakBadCommandLine);
  // Here 0 is the plain "no" of the archive check, not a result code.
  EXPECT_EQ(library_.checkArchive(nullptr, 0), 0);
}

TEST_F(DepakCallTest, PassesTheEnginesResultAndTextOn) {
  // The "result N" lines come back as N, negative values included, while an unknown verb comes
  // back as a bad command line.
  struct Case {
    const char *commandLine;
    int16_t result;
  } cases[] = {{"result 0", kDepakOk},
               {"result 9", kDepakNotOverwritten},
               {"result -5", -5},
               {"no such verb", kDepakBadCommandLine}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.commandLine);
    RunDePak(c.commandLine);
    EXPECT_EQ(lastResult_, c.result);
  }
  EXPECT_NE(RunDePak("observe").find("level=-1 overwrite=0 progress=0"), std::string::npos);
}

// The text of -pTEXT goes to the worker beside the line, never in its
// arguments; -p@FILE stays for the engine to read. (A bare -p would ask on
// the terminal of whoever runs the tests: the pseudo-terminal test asks it.)
TEST_F(DepakCallTest, APasswordReachesTheEngineBesideTheLineNeverInTheWorkersArguments) {
  struct Case {
    const char *commandLine;
    const char *seen;
  } cases[] = {
      {"password a.zip -pSecret.7 x",
       "line=[password a.zip -p x] password=[Secret.7] in-arguments=0"},
      {"password a.zip -p@file.txt", "line=[password a.zip -p@file.txt] password=[(none)]"},
      {"password a.zip", "line=[password a.zip] password=[(none)]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.commandLine);
    std::string seen = RunDePak(c.commandLine);
    EXPECT_EQ(lastResult_, kDepakOk);
    // Position 0 makes this a prefix match, so the rows without a typed password can leave out
    // what follows the password field.
    EXPECT_EQ(0u, seen.find(c.seen)) << seen;
  }
  // One byte over the limit of 1024. The exact comparison below also shows that the report does
  // not repeat the password.
  std::string tooLong = "password a.zip -p" + std::string(1025, 'k');
  EXPECT_EQ(RunDePak(tooLong), "password longer than 1 KiB\n");
  EXPECT_EQ(lastResult_, kDepakBadCommandLine);
}

TEST_F(DepakCallTest, OutputEndsWithinOutputSizePlusOneWhateverTheEngineLeaves) {
  // Room for 16 characters, the terminator at index 16 and one guard byte at index 17. The fill is
  // non-zero, so a terminator found at 16 must have been written by the call, and a changed guard
  // byte shows a write past the end.
  char output[18];
  memset(output, 'y', sizeof output);
  EXPECT_EQ(library_.dePak("overrun", output, 16), kDepakOk);
  EXPECT_EQ(output[16], '\0');
  EXPECT_EQ(output[17], 'y');
  EXPECT_EQ(strlen(output), 16u);
}

TEST_F(DepakCallTest, CheckArchiveHandsNameAndModeToTheEngine) {
  std::string archive = folder_.Join("archive");
  WriteFile(archive, "");
  for (int16_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    // The observation comes back through the archive file itself, so it is emptied before each
    // call; otherwise the mode seen in the previous round could be read again.
    WriteFile(archive, "");
    EXPECT_EQ(library_.checkArchive(archive.c_str(), mode), 1);
    std::string observed;
    ReadFile(archive, &observed);
    EXPECT_EQ(ObservedValue(observed, "mode"), mode) << observed;
  }
  EXPECT_EQ(library_.checkArchive(folder_.Join("missing").c_str(), 0), 0);
}

// Archive work runs in the worker, and only archive work starts one: a
// stand-in worker that leaves a mark shows who starts it.
TEST_F(DepakCallTest, OnlyArchiveWorkStartsTheWorkerAndTheEngineNeverLoadsHere) {
  std::string engine = folder_.Join("depak-engine.so");
  auto engineLoaded = [&] {
    // RTLD_NOLOAD yields a handle only if the engine is already loaded in this process, and never
    // loads it. A handle obtained this way adds a reference, which dlclose drops again.
    void *handle = dlopen(engine.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
  };
  std::string worker = folder_.Join("depak-worker");
  std::string mark = folder_.Join("worker-started");
  ASSERT_EQ(rename(worker.c_str(), (worker + ".real").c_str()), 0);
  // The script appends, so a second start would add a second line; finding exactly "run\n" below
  // therefore means a single start.
  WriteFile(worker, "#!/bin/sh\necho \"$1\" >> '" + mark + "'\n");
  ASSERT_EQ(chmod(worker.c_str(), 0755), 0);
  // Each setter gets the value its own getter returns, so these calls exercise the entry points
  // without changing the modes.
  library_.setBackGroundMode(library_.getBackGroundMode());
  library_.setCursorMode(library_.getCursorMode());
  library_.setCursorInterval(library_.getCursorInterval());
  library_.getRunning();
  std::vector<char> output(kWorkBufferSize);
  library_.configDialog(0, output.data(), 1);
  EXPECT_FALSE(FileExists(mark));
  RunDePak("observe");
  std::string started;
  ASSERT_TRUE(ReadFile(mark, &started));
  EXPECT_EQ(started, "run\n");
  EXPECT_EQ(lastResult_, kDepakWorkFailed);

  // Puts the real worker back over the script, so the next call does run the engine.
  ASSERT_EQ(rename((worker + ".real").c_str(), worker.c_str()), 0);
  std::string observed = RunDePak("observe");
  EXPECT_EQ(lastResult_, kDepakOk) << observed;
  EXPECT_NE(ObservedValue(observed, "parent"), ObservedValue(observed, "pid")) << observed;
  // The engine's parent is this very process, so the worker is its direct child; with the check
  // above, the engine's own process is a different one.
  EXPECT_EQ(ObservedValue(observed, "parent"), static_cast<int>(getpid())) << observed;
  // Checked last, because only after a successful run would an engine loaded into this process
  // show up.
  EXPECT_FALSE(engineLoaded());
}

class DepakWithoutEngineTest : public DepakLibraryTest {
 protected:
  DepakWithoutEngineTest() : DepakLibraryTest(WithEngine::kNone) {}
};

TEST_F(DepakWithoutEngineTest, ArchiveWorkReportsTheMissingEngine) {
  // The second attempt checks that an earlier failure to load changes neither the result nor the
  // report.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    std::string report = RunDePak("observe");
    EXPECT_EQ(lastResult_, kDepakEngineUnavailable);
    EXPECT_NE(report.find("cannot load the archive engine"), std::string::npos) << report;
    EXPECT_NE(report.find("depak-engine.so"), std::string::npos) << report;
  }
  std::string archive = folder_.Join("archive");
  // The file exists, so the 0 below cannot come from a missing archive.
  WriteFile(archive, "");
  EXPECT_EQ(library_.checkArchive(archive.c_str(), 0), 0);
  // The failed calls must not leave the library counting itself as still running.
  EXPECT_EQ(library_.getRunning(), 0);
}

TEST_F(DepakWithoutEngineTest, OvakEndsWithTheEngineUnavailableStatus) {
  std::string work = folder_.Join("work");
  // The report goes to the work file named after the function, which is why standard output must
  // stay empty.
  ProcessResult run = RunProcess({folder_.Join("ovak"), "DePak", work, "l", "archive.zip"});
  EXPECT_EQ(run.exitStatus, kDepakEngineUnavailable) << run.standardError;
  EXPECT_EQ(run.standardOutput, "");
  std::string report;
  ASSERT_TRUE(ReadFile(work, &report));
  EXPECT_NE(report.find("cannot load the archive engine"), std::string::npos) << report;
  std::string archive = folder_.Join("archive");
  WriteFile(archive, "");
  EXPECT_EQ(RunProcess({folder_.Join("ovak"), "DePakCheckArchive", work, archive, "0"}).exitStatus,
            0);
}

}  // namespace
