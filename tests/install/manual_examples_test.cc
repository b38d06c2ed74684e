// The examples of ovak(1), run line by line as written, with the built ovak
// first on PATH, in a folder that holds the docs folder they pack.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

// The lines between .nf and .fi after .SH EXAMPLES, less the roff escapes.
std::vector<std::string> ExampleLines(const std::string &page) {
  std::vector<std::string> lines;
  size_t section = page.find("\n.SH EXAMPLES\n");
  if (section == std::string::npos) return lines;
  size_t start = page.find("\n.nf\n", section);
  size_t end = page.find("\n.fi\n", section);
  if (start == std::string::npos || end == std::string::npos) return lines;
  std::string block = page.substr(start + 5, end - start - 4);
  for (size_t at = 0, next; (next = block.find('\n', at)) != std::string::npos; at = next + 1) {
    std::string line;
    for (size_t i = at; i < next; ++i) {
      if (block[i] == '\\' && i + 1 < next && (block[i + 1] == '-' || block[i + 1] == '\\')) ++i;
      line += block[i];
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(ManualExamplesTest, EveryExampleOfOvakRunsAsWritten) {
  std::string page;
  ASSERT_TRUE(ReadFile(OVAK_SOURCE_DIR "/doc/ovak.1", &page));
  std::vector<std::string> lines = ExampleLines(page);
  ASSERT_GE(lines.size(), 5u);
  ScopedTempDir work;
  ASSERT_EQ(0, mkdir(work.Join("docs").c_str(), 0755));
  WriteFile(work.Join("docs/readme.txt"), "read me\n");
  ProcessOptions options;
  options.workingDirectory = work.path();
  options.environment = {"PATH=" + BuildPath("") + ":/usr/bin:/bin",
                         "XDG_CONFIG_HOME=" + work.Join("config")};
  std::string shown;
  for (const std::string &line : lines) {
    SCOPED_TRACE(line);
    ProcessResult run = RunProcess({"/bin/bash", "-c", line}, options);
    // The exit statuses are the commands' own (1 for a stored setting); a
    // failure shows on standard error or in what the lines leave behind.
    EXPECT_NE(-1, run.exitStatus);
    EXPECT_EQ("", run.standardError);
    shown += run.standardOutput;
  }
  EXPECT_NE(std::string::npos, shown.find("  docs/readme.txt\n")) << shown;
  EXPECT_NE(std::string::npos, shown.find("f\t8\tdocs/readme.txt\n")) << shown;
  EXPECT_NE(std::string::npos, shown.find("readable\n")) << shown;
  std::string restored;
  EXPECT_TRUE(ReadFile(work.Join("restored/docs/readme.txt"), &restored));
  EXPECT_EQ("read me\n", restored);
  std::string settings;
  ASSERT_TRUE(ReadFile(work.Join("config/ARCHIVER.INI"), &settings));
  EXPECT_NE(std::string::npos, settings.find("RetCode=0\n")) << settings;
  EXPECT_NE(std::string::npos, settings.find("GroundMode=0\n")) << settings;
}

}  // namespace
