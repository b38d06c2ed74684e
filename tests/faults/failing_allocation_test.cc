// Every allocation of a run failing in turn. A normal run of each command
// line gives the list of its heap requests; then, for each request, a run in
// which that request alone gets no block must show the out-of-memory message
// once, end normally, either refuse the command without touching the library,
// the work file or the settings, or carry it out as the normal run did when
// the missing block is one that the command does not use, and give back every
// block that it got.

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "archiver/depak_entry_points.h"
#include "archiver/library_command_line.h"
#include "bridge/command_line.h"
#include "tests/e2e/ovak_test.h"

namespace fs = std::filesystem;

namespace {

const char kOutOfMemoryMessage[] = "OVAK Error: メモリが不足しています\n";

const std::string kSettings =
    "[Other]\r\nkeep=1\r\n[HESTRAL]\r\nGroundMode=4\r\nCursorMode=5\r\nInterval=6\r\n";
// A refused command with the report prefix still records its result.
const std::string kSettingsOfARefusedReport = kSettings + "RetCode=-32768\r\n";
const std::string kCallersWorkFile = "what the caller left";
const std::string kLibraryText = "listing line 1\r\nlisting line 2\r\n";

// What ovak_failing_heap reports about its heap at exit.
struct HeapReport {
  bool written = false;
  int liveBlocks = -1;
  std::vector<unsigned> requestSizes;
};

HeapReport ReadHeapReport(const std::string &path) {
  HeapReport report;
  std::string text;
  if (!ReadFile(path, &text)) return report;
  std::istringstream in(text);
  std::string live;
  report.written = static_cast<bool>(in >> live >> report.liveBlocks) && live == "live";
  for (unsigned size; in >> size;) report.requestSizes.push_back(size);
  return report;
}

enum class Block { kArgumentArray, kArgument, kWorkBuffer, kCommandLine };

// Which of the run's blocks a request is for, told by its size.
Block BlockOfSize(unsigned size) {
  if (size == kMaxArguments * sizeof(char *)) return Block::kArgumentArray;
  if (size == kWorkBufferSize) return Block::kWorkBuffer;
  if (size == kCommandLineBlockSize) return Block::kCommandLine;
  return Block::kArgument;
}

const char *BlockName(Block block) {
  switch (block) {
    case Block::kArgumentArray:
      return "the argument array";
    case Block::kArgument:
      return "an argument";
    case Block::kWorkBuffer:
      return "the WorkBuffer";
    case Block::kCommandLine:
      return "the library's command line";
  }
  return "?";
}

struct CommandLineRow {
  std::vector<std::string> args;
  bool usesWorkBuffer;  // the library fills the WorkBuffer
};

// The row as its command line, in test names and messages.
void PrintTo(const CommandLineRow &row, std::ostream *out) {
  for (size_t i = 0; i < row.args.size(); ++i) *out << (i ? " " : "") << row.args[i];
}

std::vector<CommandLineRow> TableRows() {
  std::vector<CommandLineRow> rows;
  const std::vector<std::vector<std::string>> plain = {
      {"DePakGetVersion"},
      {"DePakGetRunning"},
      {"DePakGetBackGroundMode"},
      {"DePakSetBackGroundMode", "work.txt", "9"},
      {"DePakGetCursorMode"},
      {"DePakSetCursorMode", "work.txt", "9"},
      {"DePakGetCursorInterval"},
      {"DePakSetCursorInterval", "work.txt", "9"},
      {"DePakCheckArchive", "work.txt", "backup.zip", "1"},
      {"NoSuchCommand", "work.txt", "x"},
  };
  const std::vector<std::vector<std::string>> filling = {
      {"DePak", "work.txt", "a", "-r", "backup.zip", "docs"},
      {"DePakConfigDialog", "work.txt", "2"},
  };
  for (const char *prefix : {"", "f"}) {
    for (std::vector<std::string> args : plain) {
      args[0] = prefix + args[0];
      rows.push_back({args, false});
    }
    for (std::vector<std::string> args : filling) {
      args[0] = prefix + args[0];
      rows.push_back({args, true});
    }
  }
  return rows;
}

// What a run left: its own outcome, the library's calls, the files.
struct Outcome {
  int exitStatus = -1;
  std::string standardError;
  std::vector<std::string> calls;
  std::string workFile;
  std::string settings;
  HeapReport heap;
};

class FailingAllocationTest : public OvakTest, public testing::WithParamInterface<CommandLineRow> {
 protected:
  void SetUp() override {
    OvakTest::SetUp();
    fs::copy_file(FAILING_HEAP_OVAK_PATH, programFolder_ + "/ovak",
                  fs::copy_options::overwrite_existing);
    std::string libraryText = temp_.Join("library-text.txt");
    WriteFile(libraryText, kLibraryText);
    Script("DePak result 3\nDePak output-file " + libraryText +
           "\nDePakConfigDialog result 4\nDePakConfigDialog output-file " + libraryText +
           "\nDePakCheckArchive result 1\nDePakGetRunning result 2\n");
  }

  // Runs the row over the same files each time, with request number
  // failingRequest getting no block (0: every request gets one).
  Outcome RunWithFailingRequest(size_t failingRequest) {
    std::string workFile = workFolder_ + "/work.txt";
    std::string heapReport = temp_.Join("heap.txt");
    ClearCalls();
    WriteFile(SettingsPath(), kSettings);
    WriteFile(workFile, kCallersWorkFile);
    fs::remove(heapReport);

    ProcessOptions options;
    options.environment = {"OVAK_TEST_HEAP_REPORT=" + heapReport};
    if (failingRequest != 0)
      options.environment.push_back("OVAK_TEST_FAIL_ALLOCATION=" + std::to_string(failingRequest));
    ProcessResult run = Run(GetParam().args, options);

    Outcome outcome;
    outcome.exitStatus = run.exitStatus;
    outcome.standardError = run.standardError;
    outcome.calls = Calls();
    if (!ReadFile(workFile, &outcome.workFile)) outcome.workFile = "(absent)";
    outcome.settings = SettingsText();
    outcome.heap = ReadHeapReport(heapReport);
    return outcome;
  }
};

TEST_P(FailingAllocationTest, EachRequestOfARunFailingInTurn) {
  const Outcome normal = RunWithFailingRequest(0);
  ASSERT_TRUE(normal.heap.written) << "no heap report from " << FAILING_HEAP_OVAK_PATH;
  EXPECT_EQ(normal.standardError, "");
  EXPECT_EQ(normal.heap.liveBlocks, 0) << "a normal run leaks";
  EXPECT_EQ(normal.workFile, GetParam().usesWorkBuffer ? kLibraryText : kCallersWorkFile);
  const std::vector<unsigned> &requests = normal.heap.requestSizes;
  ASSERT_FALSE(requests.empty());

  for (size_t n = 1; n <= requests.size(); ++n) {
    Block block = BlockOfSize(requests[n - 1]);
    SCOPED_TRACE("request " + std::to_string(n) + " of " + std::to_string(requests.size()) +
                 ", for " + BlockName(block));
    const Outcome failed = RunWithFailingRequest(n);
    ASSERT_TRUE(failed.heap.written) << "the run never reached its exit processing";
    EXPECT_EQ(failed.standardError, kOutOfMemoryMessage);
    EXPECT_EQ(failed.heap.liveBlocks, 0) << "blocks leaked";
    ASSERT_GE(failed.heap.requestSizes.size(), n);
    EXPECT_EQ(std::vector<unsigned>(failed.heap.requestSizes.begin(),
                                    failed.heap.requestSizes.begin() + n),
              std::vector<unsigned>(requests.begin(), requests.begin() + n))
        << "the run asked for other blocks up to the failing one";

    bool refused = block != Block::kWorkBuffer || GetParam().usesWorkBuffer;
    if (refused) {
      EXPECT_EQ(failed.exitStatus, 0);
      EXPECT_EQ(failed.calls, std::vector<std::string>{}) << "the library was called";
      EXPECT_EQ(failed.workFile, kCallersWorkFile);
      EXPECT_TRUE(failed.settings == kSettings || failed.settings == kSettingsOfARefusedReport)
          << failed.settings;
    } else {
      EXPECT_EQ(failed.exitStatus, normal.exitStatus);
      EXPECT_EQ(failed.calls, normal.calls);
      EXPECT_EQ(failed.workFile, normal.workFile);
      EXPECT_EQ(failed.settings, normal.settings);
    }
  }
}

std::string RowName(const testing::TestParamInfo<CommandLineRow> &info) {
  return info.param.args[0];
}

INSTANTIATE_TEST_SUITE_P(CommandLines, FailingAllocationTest, testing::ValuesIn(TableRows()),
                         RowName);

}  // namespace
