#include "tests/depak/depak_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

namespace {

ProcessOptions InTestFolder(const ScopedTempDir &dir, ProcessOptions options) {
  mkdir(dir.Join("config").c_str(), 0777);
  if (options.workingDirectory.empty()) options.workingDirectory = dir.path();
  options.environment.push_back("XDG_CONFIG_HOME=" + dir.Join("config"));
  options.environment.push_back("TZ=UTC");
  return options;
}

}  // namespace

StartedProcess StartDePak(const ScopedTempDir &dir, const std::string &workFile,
                          const std::vector<std::string> &args, ProcessOptions options) {
  std::vector<std::string> argv = {BuildPath("ovak"), "DePak", workFile};
  argv.insert(argv.end(), args.begin(), args.end());
  return StartProcess(argv, InTestFolder(dir, options));
}

ProcessResult RunTool(const ScopedTempDir &dir, const std::vector<std::string> &argv) {
  ProcessOptions inFolder;
  inFolder.workingDirectory = dir.path();
  ProcessResult result = RunProcess(argv, inFolder);
  EXPECT_EQ(0, result.exitStatus) << argv[0] << ": " << result.standardError;
  return result;
}

DePakResult RunDePak(const ScopedTempDir &dir, const std::vector<std::string> &args,
                     ProcessOptions options) {
  std::string workFile = dir.Join("work.txt");
  ProcessResult process =
      FinishProcess(StartDePak(dir, workFile, args, options), options.standardInput);
  DePakResult result{process.exitStatus, "", process.standardError};
  EXPECT_TRUE(ReadFile(workFile, &result.report))
      << "no work file; ovak said " << process.standardError;
  return result;
}

int RunCheckArchive(const ScopedTempDir &dir, const std::string &archive, const std::string &mode) {
  ProcessResult process =
      RunProcess({BuildPath("ovak"), "DePakCheckArchive", dir.Join("unused.txt"), archive, mode},
                 InTestFolder(dir, {}));
  return process.exitStatus;
}

void WriteLibrarySettings(const ScopedTempDir &dir, const std::string &lines) {
  mkdir(dir.Join("config").c_str(), 0777);
  WriteFile(dir.Join("config/ARCHIVER.INI"), "[DEPAK]\n" + lines);
}

bool HasLine(const std::string &text, const std::string &line) {
  std::istringstream lines(text);
  for (std::string each; std::getline(lines, each);)
    if (each == line) return true;
  return false;
}
