// Our own DEPAK.DLL for Windows under Wine, called by ovak.exe, with its
// worker and a stand-in engine beside it (stand_in_engine.cc): its bare
// exports, the engine loaded only for archive work, in the worker, and
// reported when missing; the worker's crash, stall, memory bound and
// temporaries; the options
// in the Windows folder's ARCHIVER.INI, the running state across processes,
// the background mode, and the ANSI code page on the caller's side.

#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "archiver/depak_entry_points.h"
#include "tests/e2e/ovak_test.h"

namespace {

namespace fs = std::filesystem;

typedef std::vector<std::string> Lines;

const char kEngineLacksEntries[] = "archive engine lacks its entry points\n";

class DepakWindowsTest : public OvakTest {
 protected:
  void SetUp() override {
    OvakTest::SetUp();
    InstallLibrary(WindowsBuildPath("DEPAK.DLL"));
    fs::copy_file(WindowsBuildPath("depak-worker.exe"), WorkerPath());
    InstallEngine(WindowsBuildPath("tests/windows/depak-stand-in-engine.dll"));
  }

  std::string WorkerPath() const { return programFolder_ + "/depak-worker.exe"; }

  // The processes that run this test's program now (Wine's processes are the system's).
  std::vector<int> Running(const std::string &program) const {
    std::string folder = fs::path(temp_.path()).filename().string();
    std::vector<int> found;
    for (const fs::directory_entry &entry : fs::directory_iterator("/proc")) {
      std::string commandLine;
      if (!ReadFile(entry.path().string() + "/cmdline", &commandLine)) continue;
      if (commandLine.find(program) != std::string::npos &&
          commandLine.find(folder) != std::string::npos)
        found.push_back(atoi(entry.path().filename().c_str()));
    }
    return found;
  }

  int WorkersRunning() const { return static_cast<int>(Running("depak-worker.exe").size()); }

  // Waits at most a minute for condition.
  static bool Within(const std::function<bool()> &condition) {
    for (int i = 0; i < 3000 && !condition(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return condition();
  }

  void WriteSettings(const std::string &section) {
    WriteFile(SettingsPath(), "[DEPAK]\r\n" + section);
  }

  std::string EnginePath() const { return programFolder_ + "/depak-engine.dll"; }

  // Puts library beside DEPAK.DLL as its engine; an empty name removes it.
  void InstallEngine(const std::string &library) {
    fs::remove(EnginePath());
    if (!library.empty()) fs::copy_file(library, EnginePath());
  }

  std::string WorkText() const {
    std::string text;
    ReadFile(workFolder_ + "/work.txt", &text);
    return text;
  }

  // DePak's command line through ovak: its result and the report it left.
  std::pair<int, std::string> DePak(const std::vector<std::string> &commandLine,
                                    const ProcessOptions &options = {}) {
    std::vector<std::string> args = {"DePak", "work.txt"};
    args.insert(args.end(), commandLine.begin(), commandLine.end());
    fs::remove(workFolder_ + "/work.txt");
    ProcessResult run = Run(args, options);
    EXPECT_EQ(run.standardError, "");
    return {run.exitStatus, WorkText()};
  }

  // library_probe.exe over our DEPAK.DLL in the program folder: its lines.
  Lines Probe(const std::vector<std::string> &steps) {
    std::string output = temp_.Join("probe.out"), errors = temp_.Join("probe.err");
    std::vector<std::string> argv = {"/bin/sh",
                                     "-c",
                                     "out=$1 err=$2; shift 2; exec \"$@\" >\"$out\" 2>\"$err\"",
                                     "sh",
                                     output,
                                     errors,
                                     "/usr/bin/wine",
                                     WindowsBuildPath("tests/windows/library_probe.exe"),
                                     WindowsPath(programFolder_ + "/DEPAK.DLL")};
    argv.insert(argv.end(), steps.begin(), steps.end());
    ProcessResult run = RunProcess(argv);
    std::string text, problems;
    ReadFile(output, &text);
    ReadFile(errors, &problems);
    EXPECT_EQ(run.exitStatus, 0) << problems;
    Lines lines;
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
  }
};

// What DePakGetVersion-like runs see: the library's own exports, no engine.
const std::vector<std::string> kCommandsWithoutArchiveWork[] = {
    {"fDePakGetVersion"},
    {"fDePakGetRunning"},
    {"fDePakSetBackGroundMode", "work.txt", "1"},
    {"fDePakSetCursorMode", "work.txt", "1"},
    {"fDePakSetCursorInterval", "work.txt", "250"},
    {"fDePakConfigDialog", "work.txt", "1"},
};

TEST_F(DepakWindowsTest, OnlyTheTenEntryPointsAndTheStreamedCommandAreExportedByTheirBareNames) {
  std::string listing = temp_.Join("exports.txt");
  ProcessResult dump = RunProcess({"/bin/sh", "-c", "x86_64-w64-mingw32-objdump -p \"$1\" >\"$2\"",
                                   "sh", WindowsBuildPath("DEPAK.DLL"), listing});
  ASSERT_EQ(dump.exitStatus, 0) << dump.standardError;
  std::string text;
  ReadFile(listing, &text);
  size_t table = text.find("[Ordinal/Name Pointer] Table");
  ASSERT_NE(table, std::string::npos) << text;
  Lines names;
  for (size_t at = text.find('\n', table) + 1; at < text.size() && text[at] == '\t';) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end - at);
    names.push_back(line.substr(line.find("] ") + 2));
    at = end + 1;
  }
  EXPECT_EQ(names,
            Lines({"DePak", "DePakCheckArchive", "DePakConfigDialog", "DePakGetBackGroundMode",
                   "DePakGetCursorInterval", "DePakGetCursorMode", "DePakGetRunning",
                   "DePakSetBackGroundMode", "DePakSetCursorInterval", "DePakSetCursorMode",
                   "DePakStream"}));
}

// ovak.exe's own lookup finds every entry point that it calls, and none of
// these runs loads the engine, which answers the same with it or without.
TEST_F(DepakWindowsTest, CommandsWithoutArchiveWorkNeverLoadTheEngine) {
  std::string log = temp_.Join("engine-loads.txt");
  ProcessOptions options;
  options.environment = {"DEPAK_STAND_IN_LOG=" + WindowsPath(log)};
  std::vector<std::string> withEngine;
  for (const std::vector<std::string> &command : kCommandsWithoutArchiveWork) {
    SCOPED_TRACE(command[0]);
    ProcessResult run = Run(command, options);
    EXPECT_EQ(run.standardError, "");
    withEngine.push_back(std::to_string(run.exitStatus) + " " + Setting("RetCode").value_or("-"));
    ClearRecords();
  }
  EXPECT_FALSE(FileExists(log));
  InstallEngine("");
  for (size_t i = 0; i < withEngine.size(); ++i) {
    SCOPED_TRACE(kCommandsWithoutArchiveWork[i][0]);
    ProcessResult run = Run(kCommandsWithoutArchiveWork[i], options);
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(std::to_string(run.exitStatus) + " " + Setting("RetCode").value_or("-"),
              withEngine[i]);
    ClearRecords();
  }
  // The check of the fixture itself: archive work does load it.
  InstallEngine(WindowsBuildPath("tests/windows/depak-stand-in-engine.dll"));
  EXPECT_EQ(DePak({"result", "0"}, options).first, 0);
  std::string loads;
  ReadFile(log, &loads);
  EXPECT_EQ(loads, "loaded\n");
}

TEST_F(DepakWindowsTest, AMissingOrIncompleteEngineIsReportedAsTheWorkerReportsIt) {
  InstallEngine("");
  std::pair<int, std::string> missing = DePak({"observe"});
  EXPECT_EQ(missing.first, 11);
  std::string prefix = "cannot load the archive engine: " + WindowsPath(EnginePath()) + ": ";
  EXPECT_EQ(missing.second.compare(0, prefix.size(), prefix), 0) << missing.second;
  EXPECT_GT(missing.second.size(), prefix.size() + 1) << "no reason given";
  EXPECT_EQ(missing.second.find('\n'), missing.second.size() - 1) << missing.second;
  WriteFile(workFolder_ + "/some.zip", "");
  EXPECT_EQ(Run({"DePakCheckArchive", "-", "some.zip", "0"}).exitStatus, 0);

  // A DLL that is no engine: the fake DEPAK.DLL.
  InstallEngine(kFakeLibrary);
  EXPECT_EQ(DePak({"observe"}), std::make_pair(11, std::string(kEngineLacksEntries)));
  EXPECT_EQ(Run({"DePakCheckArchive", "-", "some.zip", "0"}).exitStatus, 0);
  // A later command of the same kind loads the engine once it is there.
  InstallEngine(WindowsBuildPath("tests/windows/depak-stand-in-engine.dll"));
  EXPECT_EQ(Run({"DePakCheckArchive", "-", "some.zip", "0"}).exitStatus, 1);
}

struct OptionsCase {
  const char *name;
  const char *section;
  int level, overwrite;
};

// The same keys, ranges and defaults as on Linux (options.h), in the file
// that ovak.exe reads: C:\windows\ARCHIVER.INI.
TEST_F(DepakWindowsTest, TheOptionsComeFromTheSectionDepakOfArchiverIniInTheWindowsFolder) {
  const OptionsCase cases[] = {
      {"no file", nullptr, -1, 0},
      {"both set", "CompressionLevel=7\r\nOverwrite=1\r\n", 7, 1},
      {"store only", "CompressionLevel=0\r\n", 0, 0},
      {"out of range", "CompressionLevel=10\r\nOverwrite=2\r\n", -1, 0},
      {"below the default", "CompressionLevel=-2\r\nOverwrite=-1\r\n", -1, 0},
      {"with the limits", "CompressionLevel=3\r\nMemoryLimitMB=70\r\nWatchdogSeconds=5\r\n", 3, 0},
  };
  for (const OptionsCase &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(SettingsPath());
    if (c.section) WriteFile(SettingsPath(), std::string("[DEPAK]\r\n") + c.section);
    std::pair<int, std::string> run = DePak({"observe"});
    EXPECT_EQ(run.first, 0);
    char expected[64];
    snprintf(expected, sizeof expected, "level=%d overwrite=%d ", c.level, c.overwrite);
    EXPECT_EQ(run.second.compare(0, strlen(expected), expected), 0) << run.second;
    ASSERT_EQ(Run({"DePakConfigDialog", "work.txt", "1"}).exitStatus, 0);
    EXPECT_EQ(WorkText(), "CompressionLevel=" + std::to_string(c.level) +
                              "\nOverwrite=" + std::to_string(c.overwrite) + "\n");
  }
  for (const std::string &folder : {workFolder_, programFolder_, configFolder_})
    EXPECT_FALSE(FileExists(folder + "/ARCHIVER.INI")) << folder;
}

TEST_F(DepakWindowsTest, AnotherProcessSeesTheWorkRunningUntilItEnds) {
  EXPECT_EQ(Run({"DePakGetRunning"}).exitStatus, 0);
  std::string started = temp_.Join("started"), release = temp_.Join("release");
  ProcessResult waiting;
  std::thread work([&] {
    waiting = Run({"DePak", "work.txt", "wait", WindowsPath(started), WindowsPath(release)});
  });
  for (int i = 0; i < 6000 && !FileExists(started); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(FileExists(started));
  EXPECT_EQ(Run({"DePakGetRunning"}).exitStatus, 1);
  WriteFile(release, "");
  work.join();
  EXPECT_EQ(waiting.exitStatus, 0);
  EXPECT_EQ(WorkText(), "released\n");
  EXPECT_EQ(Run({"DePakGetRunning"}).exitStatus, 0);
  // The engine runs in a process of its own, where DEPAK.DLL is not loaded.
  EXPECT_NE(DePak({"observe"}).second.find(" worker=1\n"), std::string::npos);
}

// Wine refuses the system's background mode, so what shows here is the idle
// priority class that stands in for it, during the work and not after.
TEST_F(DepakWindowsTest, TheBackgroundModeLowersTheWorkAndIsUndoneAfterItWhateverItsResult) {
  ASSERT_EQ(Run({"DePakSetBackGroundMode", "work.txt", "1"}).exitStatus, 1);
  EXPECT_NE(DePak({"observe"}).second.find(" class=40 "), std::string::npos);
  ASSERT_EQ(Run({"DePakSetBackGroundMode", "work.txt", "0"}).exitStatus, 1);
  EXPECT_NE(DePak({"observe"}).second.find(" class=20 "), std::string::npos);

  Lines probe = Probe({"background", "1", "run", "observe", "run", "result 3", "run", "bad verb",
                       "background", "0", "run", "observe"});
  ASSERT_EQ(probe.size(), 6u);
  EXPECT_EQ(probe[1].rfind("result=0 class=20 report=level=-1 ", 0), 0u) << probe[1];
  EXPECT_NE(probe[1].find(" class=40 worker=1|"), std::string::npos) << probe[1];
  EXPECT_EQ(probe[2], "result=3 class=20 report=");
  EXPECT_EQ(probe[3], "result=1 class=20 report=");
  EXPECT_NE(probe[5].find(" class=20 worker=1|"), std::string::npos) << probe[5];
}

// Code page 932, as on a Japanese system: Wine takes it from the locale,
// which must exist for Wine to read the Linux file names as UTF-8; it is
// made in the test's folder (LOCPATH), so the system needs only its sources.
class JapaneseCodePageTest : public DepakWindowsTest {
 protected:
  void SetUp() override {
    DepakWindowsTest::SetUp();
    std::string locales = temp_.Join("locales");
    fs::create_directory(locales);
    ProcessResult made =
        RunProcess({"/usr/bin/localedef", "-i", "ja_JP", "-f", "UTF-8", locales + "/ja_JP.UTF-8"});
    ASSERT_EQ(made.exitStatus, 0) << "cannot make the locale ja_JP.UTF-8 (package locales?)\n"
                                  << made.standardError;
    japanese_.environment = {"LOCPATH=" + locales, "LANG=ja_JP.UTF-8", "LC_ALL=ja_JP.UTF-8"};
  }

  const ProcessOptions &Japanese() const { return japanese_; }

  ProcessOptions japanese_;
};

const char kNameInCodePage932[] = "\x93\xfa\x96\x7b\x8c\xea\xb1.zip";  // 日本語ｱ.zip
const char kNameInUtf8[] = "日本語ｱ.zip";

TEST_F(JapaneseCodePageTest, TheCommandLineReachesTheEngineInUtf8) {
  std::pair<int, std::string> run = DePak({"echo", kNameInCodePage932}, Japanese());
  EXPECT_EQ(run.first, 0);
  std::string hex;
  for (unsigned char byte : std::string("echo ") + kNameInUtf8) {
    char digits[4];
    snprintf(digits, sizeof digits, "%02x", byte);
    hex += digits;
  }
  EXPECT_EQ(run.second, "hex=" + hex + "\n");
}

TEST_F(JapaneseCodePageTest, TheReportComesBackInTheCodePageWithQuestionMarksForTheRest) {
  struct {
    const char *utf8Hex;  // what the engine reports
    std::string shown;    // what the caller gets
  } cases[] = {
      {"e697a5e69cace8aa9eefbdb12e7a69700a", std::string(kNameInCodePage932) + "\n"},
      // é and the emoji have no place in code page 932, and no look-alike
      // stands in; the emoji, two UTF-16 units, shows as two.
      {"c3a9f09f988061", "???a"},
      {"617a", "az"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.utf8Hex);
    EXPECT_EQ(DePak({"say", c.utf8Hex}, Japanese()), std::make_pair(0, c.shown));
  }
}

TEST_F(JapaneseCodePageTest, AnArchiveNamedInTheCodePageIsFoundByItsUnicodeName) {
  WriteFile(workFolder_ + "/" + kNameInUtf8, "");
  EXPECT_EQ(Run({"DePakCheckArchive", "-", kNameInCodePage932, "0"}, Japanese()).exitStatus, 1);
  fs::remove(workFolder_ + "/" + kNameInUtf8);
  EXPECT_EQ(Run({"DePakCheckArchive", "-", kNameInCodePage932, "0"}, Japanese()).exitStatus, 0);
}

// The worker is the one beside DEPAK.DLL, by its full path: a copy in the
// current folder or on the path is never started.
TEST_F(DepakWindowsTest, TheWorkerIsTheOneBesideTheLibraryOnly) {
  fs::rename(WorkerPath(), workFolder_ + "/depak-worker.exe");
  std::string onPath = temp_.Join("on-path");
  fs::create_directory(onPath);
  fs::copy_file(workFolder_ + "/depak-worker.exe", onPath + "/depak-worker.exe");
  ProcessOptions options;
  options.environment = {"WINEPATH=" + WindowsPath(onPath)};
  std::pair<int, std::string> missing = DePak({"observe"}, options);
  EXPECT_EQ(missing.first, 11);
  std::string prefix = "cannot start the archive worker: " + WindowsPath(WorkerPath()) + " (error ";
  EXPECT_EQ(missing.second.compare(0, prefix.size(), prefix), 0) << missing.second;
  WriteFile(workFolder_ + "/some.zip", "");
  EXPECT_EQ(Run({"DePakCheckArchive", "-", "some.zip", "0"}, options).exitStatus, 0);
}

struct UnfinishedCase {
  const char *name;
  const char *settings;
  std::vector<std::string> command;
  int result;
  std::string report;
};

// A worker that does not finish leaves the caller standing with a result of
// its own: the report's lines written before the fault survive, the line
// after them says why, and no worker is left.
TEST_F(DepakWindowsTest, AWorkerThatDoesNotFinishGivesItsOwnResultAndLeavesNoProcess) {
  const UnfinishedCase cases[] = {
      {"crash",
       "",
       {"crash"},
       17,
       "about to crash\nthe archive work crashed (exception 0xC0000005)\n"},
      {"stall",
       "WatchdogSeconds=2\r\n",
       {"stall"},
       18,
       "stalling\nthe archive work made no progress for 2 seconds and was stopped\n"},
      {"memory", "MemoryLimitMB=64\r\n", {"hog", "512"}, 10, ""},
  };
  for (const UnfinishedCase &c : cases) {
    SCOPED_TRACE(c.name);
    WriteSettings(c.settings);
    int seen = 0;
    std::atomic<bool> done(false);
    std::thread watcher([&] {
      while (!done) {
        seen = std::max(seen, WorkersRunning());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    auto started = std::chrono::steady_clock::now();
    std::pair<int, std::string> run = DePak(c.command);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    done = true;
    watcher.join();
    EXPECT_EQ(run.first, c.result) << run.second;
    if (!c.report.empty()) {
      EXPECT_EQ(run.second, c.report);
    }
    EXPECT_LT(seconds, 15.0);
    EXPECT_EQ(WorkersRunning(), 0);
    if (c.result == 18) {
      EXPECT_EQ(seen, 1) << "the worker was never seen running";
    }
  }
  // The bound's own check: what fits under it runs.
  WriteSettings("MemoryLimitMB=64\r\n");
  EXPECT_EQ(DePak({"hog", "16"}).first, 0);
}

// The job's end with its last handle ends the worker: a caller killed
// while its worker stalls leaves no worker behind.
TEST_F(DepakWindowsTest, TheWorkerDiesWithItsCaller) {
  WriteSettings("WatchdogSeconds=600\r\n");
  // Started by Wine alone, so that nothing stands between the kill and ovak.exe.
  ProcessOptions inWorkFolder;
  inWorkFolder.workingDirectory = workFolder_;
  ProcessResult killed;
  std::thread work([&] {
    // Its output to nowhere, so that no helper of Wine holds a pipe of ours open.
    killed = RunProcess({"/bin/sh", "-c", "exec \"$@\" >/dev/null 2>&1", "sh", "/usr/bin/wine",
                         programFolder_ + "/ovak.exe", "DePak", "work.txt", "stall"},
                        inWorkFolder);
  });
  EXPECT_TRUE(Within([&] { return WorkersRunning() == 1; })) << "the worker never ran";
  for (int pid : Running("ovak.exe")) kill(pid, SIGKILL);
  EXPECT_TRUE(Within([&] { return WorkersRunning() == 0; })) << "the worker outlived its caller";
  work.join();
  EXPECT_EQ(killed.signal, SIGKILL);
}

// The library trusts no name the worker gives: after a worker that crashed,
// it removes only a fresh file of the temporaries' form that this user owns,
// below a folder that the worker named as writable before it read anything,
// and names each other one in the report.
TEST_F(DepakWindowsTest, TemporariesTheWorkerNamesAreRemovedOnlyWhenTheyAreItsOwn) {
  const std::string dest = workFolder_ + "/dest";
  fs::create_directories(dest + "/sub");
  const std::string existing = dest + "/.depak-aaaaaaaaaa";
  const std::string precious = dest + "/precious.txt";
  const std::string folder = dest + "/.depak-bbbbbbbbbb";
  WriteFile(existing, "there before\n");
  WriteFile(precious, "precious\n");
  fs::create_directory(folder);
  // Older than the command by more than the file system's time slack.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  const std::string fresh = dest + "/.depak-cccccccccc";
  const std::string freshCopy = dest + "/a.zip.new-dddddd";
  const std::string freshBelow = dest + "/sub/.depak-ffffffffff";
  // Fresh and of the form, but not in a folder the command may write.
  const std::string outside = workFolder_ + "/.depak-eeeeeeeeee";
  std::pair<int, std::string> run = DePak(
      {"announce", "=" + WindowsPath(dest), "+" + WindowsPath(fresh), "+" + WindowsPath(freshCopy),
       "+" + WindowsPath(freshBelow), "+" + WindowsPath(outside), WindowsPath(existing),
       WindowsPath(precious), WindowsPath(folder)});
  EXPECT_EQ(run.first, 17) << run.second;
  for (const std::string &removed : {fresh, freshCopy, freshBelow}) {
    EXPECT_FALSE(FileExists(removed)) << removed;
  }
  for (const std::string &kept : {existing, precious, folder, outside}) {
    EXPECT_TRUE(FileExists(kept)) << kept;
    EXPECT_NE(run.second.find("left alone a temporary that the worker named: " + WindowsPath(kept) +
                              "\n"),
              std::string::npos)
        << run.second;
  }
}

TEST_F(DepakWindowsTest, AReportThatFillsTheWholeBufferIsCutToTheOutputSize) {
  std::pair<int, std::string> run = DePak({"overrun"});
  EXPECT_EQ(run.first, 0);
  EXPECT_EQ(run.second, std::string(kOutputLimit, 'x'));
}

}  // namespace
