#include "tests/windows/wine_run.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "platform/posix/command_text.h"
#include "tests/support/temp_dir.h"
#include "tests/windows/wine_trace.h"

namespace {

const size_t kMostCommandLineCharacters = 32767;

std::string Variable(const char *name) {
  const char *value = getenv(name);
  return value != nullptr ? value : "";
}

// The text that the Linux entry hands to the program for these arguments.
std::string CommandText(const std::vector<std::string> &args) {
  std::vector<std::string> argv = {"ovak"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char *> pointers = NullTerminatedPointers(argv);
  char *text = CommandTextFromArguments(static_cast<int>(argv.size()), pointers.data());
  std::string result = text != nullptr ? text : "";
  free(text);
  return result;
}

// "exit-code N" from the runner: N when it fits in 8 bits, else -1 with a note.
int ExitStatusFrom(std::string *output, std::string *errors) {
  const std::string tag = "exit-code ";
  size_t at = output->rfind(tag);
  if (at == std::string::npos) {
    *errors += "the runner reported no exit code\n";
    return -1;
  }
  unsigned long code = strtoul(output->c_str() + at + tag.size(), nullptr, 10);
  output->erase(at, output->find('\n', at) + 1 - at);
  if (code > 0xFF) {
    *errors += "full exit code " + std::to_string(code) + "\n";
    return -1;
  }
  return static_cast<int>(code);
}

}  // namespace

bool UnderWine() { return !Variable("OVAK_WINDOWS_BUILD_DIR").empty(); }

bool WinePrefixGiven() { return !Variable("WINEPREFIX").empty(); }

std::string WindowsBuildPath(const std::string &name) {
  return Variable("OVAK_WINDOWS_BUILD_DIR") + "/" + name;
}

std::string WindowsFakeLibrary(bool partial) {
  std::string kind = Variable("OVAK_FAKE_DEPAK_KIND");
  return WindowsBuildPath("tests/fake_depak/libfake_depak" + (kind.empty() ? "" : "_" + kind) +
                          (partial ? "_partial" : "") + ".dll");
}

std::string WindowsPath(const std::string &unixPath) {
  std::string path = "Z:" + unixPath;
  for (char &c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string WineSettingsPath() { return Variable("WINEPREFIX") + "/drive_c/windows/ARCHIVER.INI"; }

std::string WineSystemFolder() { return Variable("WINEPREFIX") + "/drive_c/windows/system32"; }

bool FitsWindowsCommandLine(const std::string &program, const std::vector<std::string> &args) {
  // The quoted program name, a blank, the text and the NUL.
  return WindowsPath(program).size() + 3 + CommandText(args).size() + 1 <=
         kMostCommandLineCharacters;
}

ProcessResult RunUnderWine(const std::string &program, const std::vector<std::string> &args,
                           const ProcessOptions &options, const std::string &scratchFolder,
                           const std::string &inputFile) {
  static std::atomic<int> runs;
  std::string commandFile = scratchFolder + "/command-" + std::to_string(runs++) + ".txt";
  WriteFile(commandFile, CommandText(args));

  std::string outputFile = commandFile + ".out", errorFile = commandFile + ".err";

  ProcessOptions wineOptions = options;
  // A caller that chose Wine's channels itself reads the trace as it is.
  bool ownTrace = false;
  for (const std::string &entry : options.environment)
    if (entry.rfind("WINEDEBUG=", 0) == 0) ownTrace = true;
  // Relay tracing, which the prefix limits to MessageBoxW, shows each box's arguments.
  if (!ownTrace) wineOptions.environment.push_back("WINEDEBUG=-all,+relay");
  // The desktop process that a message box starts inherits Wine's output and
  // lives on for some seconds after the program; into files, that output
  // holds no pipe open, so the run ends with the program.
  ProcessResult result =
      RunProcess({"/bin/sh", "-c",
                  "out=$1 err=$2 in=$3; shift 3; [ -z \"$in\" ] || exec <\"$in\"; "
                  "exec \"$@\" >\"$out\" 2>\"$err\"",
                  "sh", outputFile, errorFile, inputFile, "/usr/bin/wine",
                  WindowsBuildPath("runner.exe"), WindowsPath(program), WindowsPath(commandFile)},
                 wineOptions);
  ReadFile(outputFile, &result.standardOutput);
  ReadFile(errorFile, &result.standardError);
  for (const std::string &file : {commandFile, outputFile, errorFile}) unlink(file.c_str());
  if (result.exitStatus != 0) {
    result.standardError +=
        "the runner failed with status " + std::to_string(result.exitStatus) + "\n";
    result.exitStatus = -1;
    return result;
  }
  std::string errors = ownTrace ? result.standardError : MessageBoxLines(result.standardError);
  result.exitStatus = ExitStatusFrom(&result.standardOutput, &errors);
  result.standardError = errors;
  return result;
}
