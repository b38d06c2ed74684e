// The report: cut from the middle when it does not fit, keeping its first
// lines, its first problem and its summary; and -q, which leaves out the
// lines that name each entry done.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "depak/result_codes.h"
#include "tests/depak/engine_harness.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<std::string> LinesOf(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(start, text.size()) << "the last line has no line end";
  return lines;
}

bool IsMarker(const std::string &line) {
  return line.compare(0, 4, "... ") == 0 && line.size() > 13 &&
         line.compare(line.size() - 9, 9, " left out") == 0;
}

// Checks that cut is full less runs of lines, each run replaced by one
// marker that counts it; returns the markers' count.
size_t ExpectCutFrom(const std::string &full, const std::string &cut) {
  std::vector<std::string> all = LinesOf(full);
  std::vector<std::string> kept = LinesOf(cut);
  size_t next = 0;
  size_t markers = 0;
  for (const std::string &line : kept) {
    if (IsMarker(line)) {
      size_t count = std::stoul(line.substr(4));
      EXPECT_GT(count, 0u);
      next += count;
      ++markers;
      continue;
    }
    EXPECT_LT(next, all.size()) << line;
    if (next >= all.size()) break;
    EXPECT_EQ(all[next], line);
    ++next;
  }
  EXPECT_EQ(all.size(), next) << "the markers do not count the lines left out";
  return markers;
}

class ReportTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(MakeManyFilesZip(dir_.path())); }

  ScopedTempDir dir_;
};

TEST_F(ReportTest, ALongListingKeepsItsStartAndItsTotalWithTheLinesBetweenCounted) {
  std::string full = RunEngine(dir_.path(), "l many.zip").report;
  ASSERT_GT(full.size(), 2000u);
  std::string total = LinesOf(full).back();
  ASSERT_NE(std::string::npos, total.find("41 entries, archive ")) << full;
  for (uint16_t size : {1500, 600, 200}) {
    SCOPED_TRACE(size);
    std::string cut = RunEngine(dir_.path(), "l many.zip", nullptr, size).report;
    ASSERT_LE(cut.size(), size);
    EXPECT_EQ(1u, ExpectCutFrom(full, cut)) << cut;
    EXPECT_EQ(full.substr(0, full.find('\n') + 1), cut.substr(0, cut.find('\n') + 1)) << cut;
    EXPECT_EQ(total, LinesOf(cut).back()) << cut;
  }
  // Too small for any line: the marker alone, or as much of it as fits.
  std::string marker = RunEngine(dir_.path(), "l many.zip", nullptr, 40).report;
  EXPECT_EQ(1u, ExpectCutFrom(full, marker)) << marker;
  EXPECT_EQ(1u, LinesOf(marker).size()) << marker;
  for (uint16_t size : {0, 1, 10}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(marker.substr(0, size), RunEngine(dir_.path(), "l many.zip", nullptr, size).report);
  }
}

TEST_F(ReportTest, TheFirstProblemSurvivesACutBetweenTheStartAndTheSummary) {
  // Two folders alike, each with one file in the way: one run is cut, the other not.
  std::string command = "x " + dir_.Join("many.zip") + " -o out";
  for (const char *folder : {"cut", "whole"}) {
    ASSERT_EQ(0, mkdir(dir_.Join(folder).c_str(), 0755));
    ASSERT_EQ(0, mkdir(dir_.Join(std::string(folder) + "/out").c_str(), 0755));
    ASSERT_EQ(0, mkdir(dir_.Join(std::string(folder) + "/out/many").c_str(), 0755));
    WriteFile(dir_.Join(std::string(folder) + "/out/many/file-120.txt"), "mine\n");
  }
  std::string full = RunEngine(dir_.Join("whole"), command).report;
  EngineReply cut = RunEngine(dir_.Join("cut"), command, nullptr, 300);
  EXPECT_EQ(kDepakNotOverwritten, cut.result);
  ASSERT_LE(cut.report.size(), 300u);
  EXPECT_EQ(2u, ExpectCutFrom(full, cut.report)) << cut.report;
  EXPECT_NE(std::string::npos, cut.report.find("\nkept existing file: many/file-120.txt\n"))
      << cut.report;
  EXPECT_EQ("extracted 40 entries to out (kept 1 existing; -y overwrites)",
            LinesOf(cut.report).back());
}

TEST_F(ReportTest, QuietReportsOnlyProblemsAndTheSummary) {
  WriteFile(dir_.Join("many/file-100.txt"), "changed\n");
  struct Row {
    const char *line;
    const char *report;
  } rows[] = {
      {"a -q many.zip many/file-100.txt", "replaced 1 entry in many.zip\n"},
      {"x -q many.zip -o out", "extracted 41 entries to out\n"},
      {"x many.zip -q -o out many/file-101.txt",
       "kept existing file: many/file-101.txt\n"
       "extracted 0 entries to out (kept 1 existing; -y overwrites)\n"},
      {"e many.zip -q -o flat many/file-10[0-4].txt", "extracted 5 entries to flat\n"},
      {"t -q many.zip nothing", "no entry matches: nothing\ntested 0 entries: no errors\n"},
      {"d -q many.zip many/file-1[0-2]?.txt", "deleted 30 entries from many.zip\n"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(row.report, RunEngine(dir_.path(), row.line).report);
  }
}

}  // namespace
