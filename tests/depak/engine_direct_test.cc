// What only a direct call of the engine shows: the progress callback, the
// options, double-quoted words, a stop asked from another thread.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "depak/result_codes.h"
#include "tests/depak/archive_fixtures.h"
#include "tests/depak/engine_harness.h"
#include "tests/support/folder_entries.h"
#include "tests/support/temp_dir.h"

namespace {

class EngineDirectTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(MakeManyFilesZip(dir_.path())); }

  ScopedTempDir dir_;
};

struct ProgressCall {
  uint64_t entriesDone, entriesTotal, bytesDone, bytesTotal;
  std::string name;
};

void RecordProgress(void *context, uint64_t entriesDone, uint64_t entriesTotal, uint64_t bytesDone,
                    uint64_t bytesTotal, const char *name) {
  static_cast<std::vector<ProgressCall> *>(context)->push_back(
      {entriesDone, entriesTotal, bytesDone, bytesTotal, name});
}

TEST_F(EngineDirectTest, ProgressComesAfterEachEntryAndEachMegabyteWithTheTotals) {
  ASSERT_EQ(0, mkdir(dir_.Join("big").c_str(), 0755));
  WriteFile(dir_.Join("big/one.bin"), MixedBytes(3 * 1024 * 1024, 1));
  WriteFile(dir_.Join("big/two.bin"), MixedBytes(1024, 2));
  std::vector<ProgressCall> calls;
  DepakEngineOptions options = {-1, 0, RecordProgress, &calls, nullptr, nullptr, 0, nullptr, 0,
                                0,  0};
  ASSERT_EQ(0, RunEngine(dir_.path(), "a big.tar.gz big", &options).result);

  const uint64_t totalBytes = 3 * 1024 * 1024 + 1024;
  ASSERT_FALSE(calls.empty());
  uint64_t entryCalls = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(3u, calls[i].entriesTotal);
    EXPECT_EQ(totalBytes, calls[i].bytesTotal);
    if (i == 0) continue;
    EXPECT_LE(calls[i - 1].bytesDone, calls[i].bytesDone);
    if (calls[i].entriesDone > calls[i - 1].entriesDone) ++entryCalls;
  }
  EXPECT_EQ(2u, entryCalls);  // after the folder's entry, once per further entry
  EXPECT_EQ(3u, calls.back().entriesDone);
  EXPECT_EQ(totalBytes, calls.back().bytesDone);
  EXPECT_GE(calls.size(), 3u + 3u) << "no calls within the 3 MB file";
  // Each call names the entry at work, as added and as read back.
  for (const ProgressCall &call : calls) {
    if (call.entriesDone == 1 && call.bytesDone > 0) {
      EXPECT_EQ("big/one.bin", call.name);
    }
  }
  EXPECT_EQ("big/two.bin", calls.back().name);
  calls.clear();
  ASSERT_EQ(0, RunEngine(dir_.path(), "x big.tar.gz -o out", &options).result);
  size_t namedOne = 0;
  for (const ProgressCall &call : calls) namedOne += call.name == "big/one.bin" ? 1 : 0;
  // After its data and within it (the archive file moves on by more than a megabyte).
  EXPECT_GE(namedOne, 2u) << "the megabytes of big/one.bin are not named";
}

// DePak's callers (ovak) get no standard streams: "-" stays a file's name
// and -t no switch, whatever standard input holds.
TEST_F(EngineDirectTest, WithoutTheStandardStreamsADashIsANameLikeAnyOther) {
  WriteFile(dir_.Join("f.txt"), "f\n");
  ASSERT_EQ(0, RunEngine(dir_.path(), "a f.tar f.txt").result);
  ASSERT_EQ(0, rename(dir_.Join("f.tar").c_str(), dir_.Join("-").c_str()));
  EngineReply listed = RunEngine(dir_.path(), "l -s \"-\"");
  EXPECT_EQ(0, listed.result) << listed.report;
  EXPECT_NE(std::string::npos, listed.report.find("\tf.txt\n")) << listed.report;
  ASSERT_EQ(0, remove(dir_.Join("-").c_str()));
  EngineReply extracted = RunEngine(dir_.path(), "x many.zip -o \"-\" many/file-100.txt");
  EXPECT_EQ(0, extracted.result) << extracted.report;
  std::string data;
  EXPECT_TRUE(ReadFile(dir_.Join("-/many/file-100.txt"), &data));
  EXPECT_EQ("some text\n", data);
  EngineReply added = RunEngine(dir_.path(), "a new.tar -ttar f.txt");
  EXPECT_EQ(kDepakBadCommandLine, added.result);
  EXPECT_NE(std::string::npos, added.report.find("unknown switch: -ttar")) << added.report;
}

TEST_F(EngineDirectTest, TheCompressionLevelComesFromTheOptionsUnlessASwitchSetsIt) {
  WriteFile(dir_.Join("data.txt"), MixedBytes(512 * 1024, 5));
  auto sizeOf = [&](const std::string &name) {
    struct stat info;
    EXPECT_EQ(0, stat(dir_.Join(name).c_str(), &info)) << name;
    return info.st_size;
  };
  DepakEngineOptions store = {0, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 0, 0};
  DepakEngineOptions best = {9, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 0, 0};
  DepakEngineOptions fast = {1, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 0, 0};
  ASSERT_EQ(0, RunEngine(dir_.path(), "a stored.zip data.txt", &store).result);
  ASSERT_EQ(0, RunEngine(dir_.path(), "a best.tar.xz data.txt", &best).result);
  ASSERT_EQ(0, RunEngine(dir_.path(), "a fast.tar.xz data.txt", &fast).result);
  ASSERT_EQ(0, RunEngine(dir_.path(), "a -m0 switch.zip data.txt", &best).result);
  EXPECT_GT(sizeOf("stored.zip"), 512 * 1024);
  EXPECT_GT(sizeOf("switch.zip"), 512 * 1024);
  EXPECT_LT(sizeOf("best.tar.xz"), sizeOf("fast.tar.xz"));
}

TEST_F(EngineDirectTest, WordsSplitAtBlanksWithQuotesOfBothKinds) {
  struct Row {
    const char *words;
    const char *pattern;
  };
  const Row rows[] = {
      {"'a b'", "a b"},
      {"\"a b\"", "a b"},
      {"x'y z'\"w v\"", "xy zw v"},
      {"back\\slash", "back\\\\slash"},  // reports show a backslash doubled
      {"\"it's\"", "it's"},
      {"-- -y", "-y"},
      {"'-y'", "-y"},
      {"'@list'", "@list"},
      {"\ta\t", "a"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.words);
    EngineReply reply = RunEngine(dir_.path(), std::string("l many.zip ") + row.words);
    EXPECT_EQ(kDepakNothingMatched, reply.result);
    EXPECT_NE(std::string::npos,
              reply.report.find(std::string("\nno entry matches: ") + row.pattern + "\n"))
        << reply.report;
  }
}

TEST_F(EngineDirectTest, NoOptionsMeansTheDefaults) {
  WriteFile(dir_.Join("many/file-100.txt"), "local\n");
  EngineReply reply = RunEngine(dir_.path(), "x many.zip many/file-100.txt", nullptr);
  EXPECT_EQ(kDepakNotOverwritten, reply.result) << reply.report;
  DepakEngineOptions overwrite = {-1, 1, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 0, 0};
  EXPECT_EQ(0, RunEngine(dir_.path(), "x many.zip many/file-100.txt", &overwrite).result);
  std::string text;
  ASSERT_TRUE(ReadFile(dir_.Join("many/file-100.txt"), &text));
  EXPECT_EQ("some text\n", text);
}

// At the first progress call, another thread asks the engine to stop (as the
// progress window's Cancel does) and has asked by the time the call returns.
void StopFromAnotherThread(void *context, uint64_t, uint64_t, uint64_t, uint64_t, const char *) {
  bool *asked = static_cast<bool *>(context);
  if (*asked) return;
  *asked = true;
  std::thread stopper(RequestEngineStopByEntry);
  stopper.join();
}

TEST_F(EngineDirectTest, AStopAskedFromAnotherThreadEndsTheWorkCleanlyAsInterrupted) {
  WriteFile(dir_.Join("extra.txt"), "more\n");
  std::string zipBefore;
  ASSERT_TRUE(ReadFile(dir_.Join("many.zip"), &zipBefore));
  std::vector<std::string> namesBefore = FolderEntries(dir_.path());
  // The extraction comes last: what it made stays for the check after it.
  // t checks the zip's entries in threads ahead of the reading; a tar.xz in
  // threads drops the blocks its threads still hold.
  const char *commands[] = {"a new.tar.gz many", "a new.tar.xz -mt4 many", "a new.zip many",
                            "a many.zip extra.txt", "t -mt4 many.zip", "x many.zip -o out"};
  for (const char *command : commands) {
    SCOPED_TRACE(command);
    bool asked = false;
    DepakEngineOptions options = {
        -1, 0, StopFromAnotherThread, &asked, nullptr, nullptr, 0, nullptr, 0, 0, 0};
    EngineReply reply = RunEngine(dir_.path(), command, &options);
    ASSERT_TRUE(asked) << "the work never reported progress";
    EXPECT_EQ(kDepakInterrupted, reply.result) << reply.report;
    EXPECT_NE(std::string::npos,
              reply.report.find("interrupted on request; the work was stopped and undone"))
        << reply.report;
    // Undone: no new archive or temporary, the old archive as it was; an
    // extraction leaves only what it had finished (the folder, whole
    // files), never a temporary or a part of a file.
    std::vector<std::string> names = FolderEntries(dir_.path());
    if (command[0] == 'x') {
      EXPECT_EQ(std::vector<std::string>{"many"}, FolderEntries(dir_.Join("out")));
      for (const auto &file : FolderContents(dir_.Join("out/many"))) {
        EXPECT_EQ(0u, file.first.find("file-1")) << file.first;
        EXPECT_EQ("some text\n", file.second) << file.first;
      }
      names.erase(std::remove(names.begin(), names.end(), "out"), names.end());
    }
    EXPECT_EQ(namesBefore, names);
    std::string zipAfter;
    ASSERT_TRUE(ReadFile(dir_.Join("many.zip"), &zipAfter));
    EXPECT_EQ(zipBefore, zipAfter);
  }
  // A request is for the work that runs: the next call runs to its end.
  EXPECT_EQ(0, RunEngine(dir_.path(), "l many.zip").result);
}

struct TemporaryNotices {
  std::string folder;  // where the extraction runs
  std::vector<std::string> created;
  std::vector<std::string> ended;
};

// Moves the folder that holds the first temporary away as soon as it is
// announced, while the file is still being written in it.
void MoveFolderOfFirstTemporary(void *context, const char *path, int created) {
  auto *notices = static_cast<TemporaryNotices *>(context);
  (created ? notices->created : notices->ended).push_back(path);
  if (created && notices->created.size() == 1) {
    ASSERT_EQ(0, rename((notices->folder + "/out/many").c_str(),
                        (notices->folder + "/out/moved").c_str()));
  }
}

// Whoever listens forgets a temporary by the path it was told: its end comes
// by that same path, even when a folder on the way moved in between.
TEST_F(EngineDirectTest, ATemporarysEndIsAnnouncedByThePathItsCreationWas) {
  TemporaryNotices notices{dir_.path(), {}, {}};
  DepakEngineOptions options = {
      -1, 0, nullptr, nullptr, MoveFolderOfFirstTemporary, &notices, 0, nullptr, 0, 0, 0};
  // The folder it made is gone from where it was, so its own look cannot be set at the end.
  EngineReply extracted = RunEngine(dir_.path(), "x many.zip -o out", &options);
  EXPECT_NE(std::string::npos, extracted.report.find("extracted: many/file-139.txt"))
      << extracted.report;
  ASSERT_EQ(40u, notices.created.size());
  EXPECT_NE(std::string::npos, notices.created[0].find("/out/many/.depak-")) << notices.created[0];
  std::vector<std::string> created = notices.created, ended = notices.ended;
  std::sort(created.begin(), created.end());
  std::sort(ended.begin(), ended.end());
  EXPECT_EQ(created, ended);
  struct stat info;
  EXPECT_EQ(0, stat(dir_.Join("out/moved/file-100.txt").c_str(), &info));
}

}  // namespace
