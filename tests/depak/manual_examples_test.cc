// The manual's EXAMPLES run as they stand: each "$ " line through the shell
// in an empty folder, with ovak on the path, and every ovak DePak report
// compared with the lines written under its command.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

struct Example {
  std::string command;
  std::string report;  // for ovak DePak work.txt: the report it leaves
};

// The section's lines between .nf and .fi, as the shell is to see them.
std::vector<Example> ManualExamples(const std::string &page) {
  std::ifstream in(page);
  std::vector<Example> examples;
  bool inSection = false, inBlock = false;
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, 4, ".SH ") == 0) inSection = line == ".SH EXAMPLES";
    if (!inSection) continue;
    if (line == ".nf" || line == ".fi") inBlock = line == ".nf";
    if (!inBlock || line == ".nf") continue;
    for (size_t at; (at = line.find("\\-")) != std::string::npos;) line.erase(at, 1);
    if (line.compare(0, 2, "$ ") == 0)
      examples.push_back(Example{line.substr(2), ""});
    else if (!examples.empty())
      examples.back().report += line + "\n";
  }
  return examples;
}

TEST(CommandManualExamplesTest, EachCommandLeavesTheReportShown) {
  std::vector<Example> examples = ManualExamples(OVAK_MANUAL_PAGE);
  ASSERT_GE(examples.size(), 10u) << "no EXAMPLES found in " << OVAK_MANUAL_PAGE;
  ScopedTempDir dir;
  ProcessOptions options;
  options.workingDirectory = dir.path();
  options.environment = {"PATH=" + BuildPath("") + ":/usr/bin:/bin", "TZ=UTC"};
  for (const Example &example : examples) {
    SCOPED_TRACE(example.command);
    unlink(dir.Join("work.txt").c_str());
    ProcessResult run = RunProcess({"/bin/sh", "-c", example.command}, options);
    EXPECT_EQ(0, run.exitStatus) << run.standardError;
    if (example.command.compare(0, 20, "ovak DePak work.txt ") != 0) continue;
    std::string report;
    EXPECT_TRUE(ReadFile(dir.Join("work.txt"), &report));
    EXPECT_EQ(example.report, report);
  }
}

}  // namespace
