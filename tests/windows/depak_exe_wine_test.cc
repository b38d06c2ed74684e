// depak.exe under Wine, with our DEPAK.DLL, its worker and engine beside it
// in the Windows build folder: names that the prefix's ANSI code page (1252)
// cannot hold, given as a Unicode caller gives them, through every letter,
// and an archive on standard input redirected from a file or through a pipe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/support/folder_entries.h"
#include "tests/support/temp_dir.h"
#include "tests/windows/wine_run.h"

namespace {

typedef std::vector<std::string> Names;

// Greek, CJK and an emoji, which UTF-16 holds as a surrogate pair.
const Names kNames = {"\u03a9\u03bc\u03ad\u03b3\u03b1.txt", "\u6f22\u5b57.txt", "\U0001F642.txt"};
const char kArchive[] = "\u03ba\u03bf\u03c5\u03c4\u03af.zip";

class DepakExeTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UnderWine() && WinePrefixGiven()) << "these tests run in the Wine suites only";
    // The suite's prefix keeps the settings of the tests before.
    unlink(WineSettingsPath().c_str());
  }

  // depak.exe with args (UTF-8) in the work folder, started through
  // CreateProcessW by the runner, so that they reach it as UTF-16; its
  // standard input is inputFile, or else a pipe that brings input.
  ProcessResult Run(const std::vector<std::string> &args, const std::string &inputFile = "",
                    const std::string &input = "") {
    ProcessOptions options;
    options.workingDirectory = work_.path();
    // Wine's names of Linux files are UTF-8 in a UTF-8 locale, whatever the
    // test's own; depak.exe shows no message box, so no relay trace (which
    // slows every run tenfold) is needed to see one.
    options.environment = {"OVAK_RUNNER_WIDE=1", "LANG=C.UTF-8", "LC_ALL=C.UTF-8", "TZ=UTC",
                           "WINEDEBUG=-all"};
    options.standardInput = input;
    return RunUnderWine(WindowsBuildPath("depak.exe"), args, options, scratch_.path(), inputFile);
  }

  // The names of a tab-separated listing (l -s), sorted.
  static Names Listed(const std::string &listing) {
    Names names;
    for (size_t start = 0, end; (end = listing.find('\n', start)) != std::string::npos;
         start = end + 1) {
      std::string line = listing.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      size_t tab = line.rfind('\t');
      if (tab != std::string::npos) names.push_back(line.substr(tab + 1));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static Names Sorted(Names names) {
    std::sort(names.begin(), names.end());
    return names;
  }

  ScopedTempDir work_, scratch_;
};

// Read through the ANSI code page, each name would be its best-fit
// look-alike or question marks, and no letter would find its file or entry.
TEST_F(DepakExeTest, NamesOutsideTheAnsiCodePageWorkThroughEveryLetter) {
  for (const std::string &name : kNames) WriteFile(work_.Join(name), "data of " + name);
  std::vector<std::string> add = {"a", kArchive};
  add.insert(add.end(), kNames.begin(), kNames.end());
  ProcessResult added = Run(add);
  ASSERT_EQ(0, added.exitStatus) << added.standardOutput << added.standardError;
  for (const std::string &name : kNames)
    EXPECT_NE(std::string::npos, added.standardOutput.find("added: " + name))
        << added.standardOutput;
  ASSERT_TRUE(FileExists(work_.Join(kArchive)));

  ProcessResult listed = Run({"l", "-s", kArchive});
  EXPECT_EQ(0, listed.exitStatus) << listed.standardError;
  EXPECT_EQ(Sorted(kNames), Listed(listed.standardOutput)) << listed.standardOutput;
  // The people's listing too, as UTF-8 bytes into a file.
  ProcessResult shown = Run({"l", kArchive});
  EXPECT_EQ(0, shown.exitStatus) << shown.standardError;
  for (const std::string &name : kNames)
    EXPECT_NE(std::string::npos, shown.standardOutput.find(name)) << shown.standardOutput;
  EXPECT_EQ(0, Run({"t", kArchive}).exitStatus);

  const std::string folder = "\u03ad\u03be\u03bf\u03b4\u03bf\u03c2";
  ProcessResult extracted = Run({"x", kArchive, "-o", folder});
  EXPECT_EQ(0, extracted.exitStatus) << extracted.standardOutput << extracted.standardError;
  std::map<std::string, std::string> expected;
  for (const std::string &name : kNames) expected[name] = "data of " + name;
  EXPECT_EQ(expected, FolderContents(work_.Join(folder)));
  // e, by a pattern of the emoji's entry alone.
  ProcessResult one = Run({"e", kArchive, "\U0001F642*", "-o", "one"});
  EXPECT_EQ(0, one.exitStatus) << one.standardOutput << one.standardError;
  EXPECT_EQ(Names({kNames[2]}), FolderEntries(work_.Join("one")));

  ProcessResult deleted = Run({"d", kArchive, kNames[1]});
  EXPECT_EQ(0, deleted.exitStatus) << deleted.standardOutput << deleted.standardError;
  ProcessResult left = Run({"l", "-s", kArchive});
  EXPECT_EQ(Sorted({kNames[0], kNames[2]}), Listed(left.standardOutput)) << left.standardOutput;
}

// Wine gives no status of a file redirected into a program, which a reader
// that asks fstat took for damage; a pipe never had the question.
TEST_F(DepakExeTest, AnArchiveOnStandardInputFromAFileOrAPipeListsAndExtracts) {
  // b.txt spans several of the reader's blocks.
  const std::string large(200000, 'b');
  WriteFile(work_.Join("a.txt"), "first\n");
  WriteFile(work_.Join("b.txt"), large);
  ProcessResult made = Run({"a", "in.tar.gz", "a.txt", "b.txt"});
  ASSERT_EQ(0, made.exitStatus) << made.standardOutput << made.standardError;
  std::string archive;
  ASSERT_TRUE(ReadFile(work_.Join("in.tar.gz"), &archive));
  for (bool fromFile : {true, false}) {
    SCOPED_TRACE(fromFile ? "from a file" : "through a pipe");
    const std::string file = fromFile ? work_.Join("in.tar.gz") : "";
    const std::string piped = fromFile ? "" : archive;
    ProcessResult listed = Run({"l", "-s", "-"}, file, piped);
    EXPECT_EQ(0, listed.exitStatus) << listed.standardOutput << listed.standardError;
    EXPECT_EQ(Names({"a.txt", "b.txt"}), Listed(listed.standardOutput)) << listed.standardOutput;
    const std::string folder = fromFile ? "from-file" : "from-pipe";
    ProcessResult extracted = Run({"x", "-", "-o", folder}, file, piped);
    EXPECT_EQ(0, extracted.exitStatus) << extracted.standardOutput << extracted.standardError;
    std::map<std::string, std::string> got = FolderContents(work_.Join(folder));
    EXPECT_EQ(Names({"a.txt", "b.txt"}), FolderEntries(work_.Join(folder)));
    EXPECT_EQ("first\n", got["a.txt"]);
    EXPECT_TRUE(got["b.txt"] == large) << "b.txt has " << got["b.txt"].size() << " bytes";
  }
}

}  // namespace
