/*
 * Runs ovak for the tests, natively or under Wine, and hands back its exit status, standard error
 * and the report read from a work file. RunDePak picks the side: RunLinuxDePak goes through
 * StartDePak, while RunWindowsOvak converts arguments to Wine's code page and the report back to
 * UTF-8. Both pass their options through InTestFolder, so a run finds its settings under the
 * test's own folder. Settings written with WriteLibrarySettings must therefore be in place before
 * the run starts.
 */
#include "tests/depak/depak_runner.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "tests/windows/wine_run.h"

namespace {

// Wine takes its ANSI code page from the locale: 932 for this one, else its default 1252.
const char kJapaneseLocale[] = "LC_ALL=ja_JP.UTF-8";

// Gives the iconv name of the code page. Only an entry equal to kJapaneseLocale as a whole selects
// 932, so OnJapaneseSystem must have been applied to the options first.
const char *WineCodePage(const ProcessOptions &options) {
  for (const std::string &entry : options.environment)
    if (entry == kJapaneseLocale) return "CP932";
  return "CP1252";
}

// A working directory the caller has set is kept. The result of mkdir goes unchecked because a
// second run in the same test finds the folder already there.
ProcessOptions InTestFolder(const ScopedTempDir &dir, ProcessOptions options) {
  mkdir(dir.Join("config").c_str(), 0777);
  if (options.workingDirectory.empty()) options.workingDirectory = dir.path();
  options.environment.push_back("XDG_CONFIG_HOME=" + dir.Join("config"));
  options.environment.push_back("TZ=UTC");
  return options;
}

// text from one character set to another; false when a character has no form there.
bool Convert(const std::string &text, const char *from, const char *to, std::string *converted) {
  iconv_t conversion = iconv_open(to, from);
  if (conversion == reinterpret_cast<iconv_t>(-1)) return false;
  std::string input = text;
  // Four output bytes for each input byte leave room for growth, such as a one-byte katakana of
  // code page 932 that takes three bytes in UTF-8. The other way, 表 is 3 bytes in UTF-8, gets 12
  // and uses 2, so outLeft ends at 10 and the resize below leaves 2.
  converted->assign(input.size() * 4, '\0');
  char *in = &input[0], *out = &(*converted)[0];
  size_t inLeft = input.size(), outLeft = converted->size();
  // iconv stops at the first character it cannot convert, so after a failure converted holds only
  // the text before it.
  bool whole = iconv(conversion, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1);
  iconv_close(conversion);
  converted->resize(converted->size() - outLeft);
  return whole && inLeft == 0;
}

// The Windows build's files that a DePak run needs, beside ovak.exe.
void ExpectWindowsLibraryBuilt() {
  for (const char *name : {"ovak.exe", "DEPAK.DLL", "depak-worker.exe", "depak-engine.dll"})
    EXPECT_EQ(0, access(WindowsBuildPath(name).c_str(), R_OK))
        << WindowsBuildPath(name) << " is missing: the Windows build has no DEPAK.DLL of ours";
}

// ovak.exe under Wine with these arguments (UTF-8), in the test folder; the
// exit status, the report in UTF-8 and the message boxes.
DePakResult RunWindowsOvak(const ScopedTempDir &dir, const std::string &workFile,
                           const std::vector<std::string> &args, ProcessOptions options) {
  ExpectWindowsLibraryBuilt();
  // The command files of the runs stay out of the test folder, which tests read whole.
  static ScopedTempDir scratch;
  const char *codePage = WineCodePage(options);
  // Wine's code page follows the locale, which must not come from the test's own environment.
  if (std::string(codePage) != "CP932") {
    options.environment.push_back("LANG=C.UTF-8");
    options.environment.push_back("LC_ALL=C.UTF-8");
  }
  std::vector<std::string> ansi;
  for (const std::string &arg : args) {
    ansi.emplace_back();
    EXPECT_TRUE(Convert(arg, "UTF-8", codePage, &ansi.back()))
        << arg << " has no form in code page " << codePage;
  }
  ProcessResult process =
      RunUnderWine(WindowsBuildPath("ovak.exe"), ansi, InTestFolder(dir, options), scratch.path());
  DePakResult result{process.exitStatus, "", process.standardError};
  std::string report;
  // RunCheckArchive passes an empty workFile: it needs only the exit status, and the report stays
  // empty.
  if (!workFile.empty()) {
    EXPECT_TRUE(ReadFile(workFile, &report))
        << "no work file; ovak.exe said " << process.standardError;
    EXPECT_TRUE(Convert(report, codePage, "UTF-8", &result.report)) << report;
  }
  return result;
}

// Each test starts from no settings: the prefix's ARCHIVER.INI outlives it.
class FreshWineSettings : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo &) override { unlink(WineSettingsPath().c_str()); }
};

// Initialised before main, so the listener is in place when the first test starts. The listener
// list owns the object and deletes it.
const bool kSettingsCleared = [] {
  if (UnderWine()) testing::UnitTest::GetInstance()->listeners().Append(new FreshWineSettings);
  return true;
}();

}  // namespace

bool DePakUnderWine() { return UnderWine(); }

ProcessOptions OnJapaneseSystem(ProcessOptions options) {
  if (!UnderWine()) return options;
  // Wine reads the Linux file names as UTF-8 only in a locale that exists:
  // made once, from the system's sources, in a folder of the test program's own.
  static ScopedTempDir locales;
  // The static runs localedef once per process, but each later call checks its stored result
  // again, so every test that depends on the locale fails if it could not be made.
  static const ProcessResult made =
      RunProcess({"/usr/bin/localedef", "-i", "ja_JP", "-f", "UTF-8", locales.Join("ja_JP.UTF-8")});
  EXPECT_EQ(0, made.exitStatus) << "cannot make the locale ja_JP.UTF-8 (package locales?): "
                                << made.standardError;
  options.environment.push_back("LOCPATH=" + locales.path());
  options.environment.push_back("LANG=ja_JP.UTF-8");
  options.environment.push_back(kJapaneseLocale);
  return options;
}

StartedProcess StartDePak(const ScopedTempDir &dir, const std::string &workFile,
                          const std::vector<std::string> &args, ProcessOptions options) {
  std::vector<std::string> argv = {BuildPath("ovak"), "DePak", workFile};
  argv.insert(argv.end(), args.begin(), args.end());
  return StartProcess(argv, InTestFolder(dir, options));
}

// Polls underWay about every millisecond, up to 60000 times, so for a minute or more. The signal
// is sent even if the condition never held, which keeps FinishProcess from waiting for a full run;
// callers must look at *seen to know which case they got.
DePakResult SignalDePakWhen(const ScopedTempDir &dir, const std::vector<std::string> &args,
                            int signal, const std::function<bool(int pid)> &underWay, bool *seen) {
  StartedProcess run = StartDePak(dir, dir.Join("work.txt"), args);
  *seen = false;
  for (int wait = 0; wait < 60000 && !*seen; ++wait) {
    *seen = underWay(run.pid);
    if (!*seen) usleep(1000);
  }
  kill(run.pid, signal);
  ProcessResult ended = FinishProcess(run);
  DePakResult result = {ended.exitStatus, "", ended.standardError};
  // Unchecked, unlike in RunLinuxDePak, because a run cut short by a signal may have left no work
  // file.
  ReadFile(dir.Join("work.txt"), &result.report);
  return result;
}

// A non-zero exit fails the test without stopping it, and the result is still returned.
ProcessResult RunTool(const ScopedTempDir &dir, const std::vector<std::string> &argv) {
  ProcessOptions inFolder;
  inFolder.workingDirectory = dir.path();
  ProcessResult result = RunProcess(argv, inFolder);
  EXPECT_EQ(0, result.exitStatus) << argv[0] << ": " << result.standardError;
  return result;
}

// The folder must not exist yet, so a test that extracts repeatedly into one name has to remove it
// in between.
FileTree ExtractedByTool(const ScopedTempDir &dir, const std::vector<std::string> &argv,
                         const std::string &folder) {
  EXPECT_EQ(0, mkdir(dir.Join(folder).c_str(), 0755));
  RunTool(dir, argv);
  return ReadTree(dir.Join(folder));
}

DePakResult RunLinuxDePak(const ScopedTempDir &dir, const std::vector<std::string> &args,
                          ProcessOptions options) {
  std::string workFile = dir.Join("work.txt");
  ProcessResult process =
      FinishProcess(StartDePak(dir, workFile, args, options), options.standardInput);
  DePakResult result{process.exitStatus, "", process.standardError};
  EXPECT_TRUE(ReadFile(workFile, &result.report))
      << "no work file; ovak said " << process.standardError;
  return result;
}

DePakResult RunDePak(const ScopedTempDir &dir, const std::vector<std::string> &args,
                     ProcessOptions options) {
  if (!UnderWine()) return RunLinuxDePak(dir, args, options);
  std::string workFile = dir.Join("work.txt");
  // The program gets the work file's path in Windows form, while RunWindowsOvak reads the same
  // file by its Linux path.
  std::vector<std::string> all = {"DePak", WindowsPath(workFile)};
  all.insert(all.end(), args.begin(), args.end());
  return RunWindowsOvak(dir, workFile, all, options);
}

// Returns the check's own answer, which is the exit status: 1 for a readable archive, 0 otherwise.
// The unused.txt argument only fills the work file's position on the command line.
int RunCheckArchive(const ScopedTempDir &dir, const std::string &archive, const std::string &mode) {
  if (UnderWine())
    return RunWindowsOvak(dir, "",
                          {"DePakCheckArchive", WindowsPath(dir.Join("unused.txt")), archive, mode},
                          {})
        .exitStatus;
  ProcessResult process =
      RunProcess({BuildPath("ovak"), "DePakCheckArchive", dir.Join("unused.txt"), archive, mode},
                 InTestFolder(dir, {}));
  return process.exitStatus;
}

// Replaces the whole settings file, so a second call drops the lines of the first.
void WriteLibrarySettings(const ScopedTempDir &dir, const std::string &lines) {
  if (UnderWine()) {
    WriteFile(WineSettingsPath(), "[DEPAK]\r\n" + lines);
    return;
  }
  // InTestFolder makes this folder only when a run starts, which is later than this call.
  mkdir(dir.Join("config").c_str(), 0777);
  WriteFile(dir.Join("config/ARCHIVER.INI"), "[DEPAK]\n" + lines);
}

// Matches whole lines only: "added: a" is not found in "added: a.txt". Only the newline is
// stripped, so a carriage return before it would prevent a match.
bool HasLine(const std::string &text, const std::string &line) {
  std::istringstream lines(text);
  for (std::string each; std::getline(lines, each);)
    if (each == line) return true;
  return false;
}
