/*
 * Starts Windows programs through a shell and a time limit, with their output going to a file that
 * is read back once they end. Starting and finishing are separate steps, so a test can drive a
 * window with a second program while the first still runs. Each started program must be finished
 * once, since finishing collects the output and deletes the file.
 */
#include "tests/windows/window_run.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "tests/support/temp_dir.h"
#include "tests/windows/wine_run.h"

const char kSettingsTitle[] = "DEPAK settings";
const char kProgressTitle[] = "DEPAK - working";

namespace {

// Seconds, as text because it is an argument of timeout.
const char kLongestRun[] = "120";

std::string Variable(const char *name) {
  const char *value = getenv(name);
  return value != nullptr ? value : "";
}

ProcessOptions WineOptions(bool withDisplay) {
  ProcessOptions options;
  options.environment.push_back("WINEDEBUG=-all");
  if (withDisplay) {
    options.environment.push_back("DISPLAY=" + XvfbDisplay());
  } else {
    // A DISPLAY inherited from the test's environment would otherwise let Wine open windows.
    options.unsetVariables.push_back("DISPLAY");
  }
  return options;
}

}  // namespace

std::string XvfbDisplay() { return Variable("OVAK_XVFB_DISPLAY"); }

WineProgram StartWineProgram(const std::string &program, const std::vector<std::string> &args,
                             bool withDisplay, const std::string &workingDirectory) {
  // Numbers the output files, so that programs running at the same time in one test process don't
  // share one.
  static std::atomic<int> runs;
  WineProgram started;
  started.outputFile = Variable("WINEPREFIX") + "/window-run-" + std::to_string(runs++) + ".out";
  // The shell takes the output file as $1 and shifts it away, leaving "120 /usr/bin/wine PROGRAM
  // ARGS" for timeout. The quoted "$@" keeps arguments with blanks whole, and exec puts timeout in
  // the shell's place, so its exit status is the one collected.
  std::vector<std::string> argv = {"/bin/sh",
                                   "-c",
                                   "out=$1; shift; exec timeout \"$@\" >\"$out\" 2>&1",
                                   "sh",
                                   started.outputFile,
                                   kLongestRun,
                                   "/usr/bin/wine",
                                   WindowsBuildPath(program)};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessOptions options = WineOptions(withDisplay);
  options.workingDirectory = workingDirectory;
  started.process = StartProcess(argv, options);
  return started;
}

ProcessResult FinishWineProgram(const WineProgram &program) {
  ProcessResult result = FinishProcess(program.process);
  // The file holds both streams, so error text also arrives in standardOutput.
  ReadFile(program.outputFile, &result.standardOutput);
  unlink(program.outputFile.c_str());
  return result;
}

ProcessResult RunWineProgram(const std::string &program, const std::vector<std::string> &args,
                             bool withDisplay) {
  return FinishWineProgram(StartWineProgram(program, args, withDisplay));
}

ProcessResult DriveWindow(const std::string &title, const std::vector<std::string> &steps) {
  std::vector<std::string> args = {title};
  args.insert(args.end(), steps.begin(), steps.end());
  return RunWineProgram("window_driver.exe", args, true);
}

bool TakeScreenshot(const std::string &name) {
  std::string folder = Variable("OVAK_SCREENSHOT_DIR");
  if (folder.empty()) return false;
  // Creates at most the last two levels of the folder; a failure because they exist is ignored.
  mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0755);
  mkdir(folder.c_str(), 0755);
  std::string path = folder + "/" + name;
  // Removes an earlier picture, which could otherwise pass the size check below.
  unlink(path.c_str());
  ProcessOptions options;
  options.environment.push_back("DISPLAY=" + XvfbDisplay());
  ProcessResult shot = RunProcess({"/usr/bin/import", "-window", "root", path}, options);
  struct stat status;
  return shot.exitStatus == 0 && stat(path.c_str(), &status) == 0 && status.st_size > 0;
}
