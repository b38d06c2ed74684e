// What a command works on: a with -u, -f and -FS against the entries'
// times, -x for every letter, and -r- with list files of every path. The
// table goes through one tree in steps; after each step the archive must
// hold exactly the entries given, and the report must be exactly as given.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"

namespace {

const time_t kStart = 1600000000;  // every file's time before the steps change it

void SetTime(const std::string &path, time_t when) {
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW)) << path;
}

void Put(const std::string &path, const std::string &content, time_t when) {
  WriteFile(path, content);
  SetTime(path, when);
}

std::string Replaced(std::string text, const std::string &archive) {
  for (size_t at; (at = text.find("ARCHIVE")) != std::string::npos;) text.replace(at, 7, archive);
  return text;
}

struct FileIdentity {
  ino_t inode;
  std::string bytes;
};

class AddChoiceTest : public testing::TestWithParam<const char *> {
 protected:
  void SetUp() override {
    archive_ = std::string("src") + GetParam();
    // Under Wine, a few rows: the formats whose update paths differ most.
    if (DePakUnderWine() && archive_ != "src.zip" && archive_ != "src.tar")
      GTEST_SKIP() << "the Linux suite covers every format";
    ASSERT_EQ(0, mkdir(dir_.Join("src").c_str(), 0755));
    MakeTree(dir_.Join("src"), {{"a.c", "a1"},
                                {"b.c", "b1"},
                                {"a.o", "object"},
                                {"sub/", ""},
                                {"sub/c.c", "c1"},
                                {"empty/", ""}});
    for (const char *name : {"src/a.c", "src/b.c", "src/a.o", "src/sub/c.c"})
      SetTime(dir_.Join(name), kStart);
  }

  FileIdentity Identity() {
    struct stat info = {};
    EXPECT_EQ(0, stat(dir_.Join(archive_).c_str(), &info));
    FileIdentity identity{info.st_ino, ""};
    EXPECT_TRUE(ReadFile(dir_.Join(archive_), &identity.bytes));
    return identity;
  }

  FileTree Extracted() {
    std::string folder = "out" + std::to_string(++extractions_);
    DePakResult result = RunDePak(dir_, {"x", archive_, "-o" + folder});
    EXPECT_EQ(0, result.exitStatus) << result.report;
    return ReadTree(dir_.Join(folder));
  }

  DePakResult Add(const std::vector<std::string> &args) {
    std::vector<std::string> all = {"a", archive_};
    all.insert(all.end(), args.begin(), args.end());
    return RunDePak(dir_, all);
  }

  ScopedTempDir dir_;
  std::string archive_;
  int extractions_ = 0;
};

// How the archive file fares in a step.
enum class FileFate { kRewritten, kUntouched, kAppended };

struct Step {
  const char *what;
  std::function<void(const ScopedTempDir &dir)> change;  // to the tree, before the command
  std::vector<std::string> args;                         // after a ARCHIVE
  const char *report;                                    // ARCHIVE stands for the archive's name
  FileTree entries;                                      // what the archive then holds
  FileFate fate;
};

TEST_P(AddChoiceTest, EachSwitchTakesOnlyWhatChanged) {
  // Windows shares an archive being read with no writer: its tar is rewritten.
  bool appends = archive_ == "src.tar" && !DePakUnderWine();
  const FileTree first = {{"src/", ""},       {"src/a.c", "a1"}, {"src/b.c", "b1"},
                          {"src/empty/", ""}, {"src/sub/", ""},  {"src/sub/c.c", "c1"}};
  FileTree freshened = first;
  freshened["src/a.c"] = "a2";
  FileTree updated = freshened;
  updated["src/new.c"] = "n1";
  FileTree synced = updated;
  synced.erase("src/sub/c.c");
  synced["src/b.c"] = "b2";
  FileTree all = synced;
  all.erase("src/empty/");
  all["src/a.o"] = "object";
  const Step steps[] = {
      {"a new archive, leaving out objects",
       nullptr,
       {"src", "-x*.o"},
       "added: src\nadded: src/a.c\nadded: src/b.c\nadded: src/empty\nadded: src/sub\n"
       "added: src/sub/c.c\nadded 6 entries to ARCHIVE\n",
       first,
       FileFate::kRewritten},
      {"-u with nothing changed",
       nullptr,
       {"-u", "src", "-x", "*.o"},
       "up to date: ARCHIVE\n",
       first,
       FileFate::kUntouched},
      {"-f replaces a newer file and adds no new one",
       [](const ScopedTempDir &dir) {
         Put(dir.Join("src/a.c"), "a2", kStart + 10);
         Put(dir.Join("src/new.c"), "n1", kStart + 10);
       },
       {"-f", "src", "-x*.o"},
       "replaced: src/a.c\nreplaced 1 entry in ARCHIVE\n",
       freshened,
       FileFate::kRewritten},
      {"-u adds the new file; a plain tar takes it where it ends",
       nullptr,
       {"-u", "src", "-x*.o"},
       "added: src/new.c\nadded 1 entry to ARCHIVE\n",
       updated,
       appends ? FileFate::kAppended : FileFate::kRewritten},
      {"-FS deletes what is gone and replaces what changed",
       [](const ScopedTempDir &dir) {
         ASSERT_EQ(0, unlink(dir.Join("src/sub/c.c").c_str()));
         Put(dir.Join("src/b.c"), "b2", kStart + 20);
       },
       {"-FS", "src", "-x*.o"},
       "deleted: src/sub/c.c\nreplaced: src/b.c\nreplaced 1, deleted 1 entries in ARCHIVE\n",
       synced,
       FileFate::kRewritten},
      {"-FS looks only under the folders named",
       [](const ScopedTempDir &dir) { ASSERT_EQ(0, rmdir(dir.Join("src/empty").c_str())); },
       {"-FS", "src/sub"},
       "up to date: ARCHIVE\n",
       synced,
       FileFate::kUntouched},
      {"-FS without -x",
       nullptr,
       {"-FS", "src"},
       "deleted: src/empty\nadded: src/a.o\nadded 1, deleted 1 entries in ARCHIVE\n",
       all,
       FileFate::kRewritten},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    if (step.change) step.change(dir_);
    bool kept = step.fate != FileFate::kRewritten;
    FileIdentity before = kept ? Identity() : FileIdentity{};
    DePakResult added = Add(step.args);
    EXPECT_EQ(0, added.exitStatus) << added.report;
    EXPECT_EQ(Replaced(step.report, archive_), added.report);
    EXPECT_EQ(step.entries, Extracted());
    if (!kept) continue;
    FileIdentity after = Identity();
    if (step.fate == FileFate::kUntouched) {
      EXPECT_EQ(before.bytes, after.bytes);
    }
    EXPECT_EQ(before.inode, after.inode);
    EXPECT_EQ(0, after.bytes.compare(0, before.bytes.size() - 1024, before.bytes, 0,
                                     before.bytes.size() - 1024))
        << "the old entries stay where they were";
  }
}

// -x for the letters that read: patterns, a separate word, a list file of
// exact names, several adding up; for d they keep what they match.
TEST_P(AddChoiceTest, LeavingOutWorksForEveryLetter) {
  DePakResult made = Add({"src"});
  ASSERT_EQ(0, made.exitStatus) << made.report;
  WriteFile(dir_.Join("left-out.txt"), "src/sub/c.c\r\nsrc/empty\n");

  DePakResult extracted = RunDePak(dir_, {"x", archive_, "-oout", "-x*.o", "-x", "src/sub"});
  EXPECT_EQ(0, extracted.exitStatus) << extracted.report;
  EXPECT_EQ((FileTree{{"src/", ""}, {"src/a.c", "a1"}, {"src/b.c", "b1"}, {"src/empty/", ""}}),
            ReadTree(dir_.Join("out")));

  DePakResult flat = RunDePak(dir_, {"e", archive_, "-oflat", "-x@left-out.txt", "*.c"});
  EXPECT_EQ(0, flat.exitStatus) << flat.report;
  EXPECT_EQ((FileTree{{"a.c", "a1"}, {"b.c", "b1"}}), ReadTree(dir_.Join("flat")));

  DePakResult listed = RunDePak(dir_, {"l", archive_, "-s", "-xsrc/[as]*"});
  EXPECT_EQ(0, listed.exitStatus) << listed.report;
  for (const char *shown : {"\tsrc/\n", "\tsrc/b.c\n", "\tsrc/empty/\n"})
    EXPECT_NE(std::string::npos, listed.report.find(shown)) << shown << "\n" << listed.report;
  for (const char *hidden : {"src/a.c", "src/a.o", "src/sub"})
    EXPECT_EQ(std::string::npos, listed.report.find(hidden)) << hidden << "\n" << listed.report;

  DePakResult tested = RunDePak(dir_, {"t", archive_, "-x", "src/*.?"});
  EXPECT_EQ(0, tested.exitStatus) << tested.report;
  EXPECT_TRUE(HasLine(tested.report, "tested 3 entries: no errors")) << tested.report;

  DePakResult deleted = RunDePak(dir_, {"d", archive_, "src", "-x", "src/b.c", "-x*.o"});
  EXPECT_EQ(0, deleted.exitStatus) << deleted.report;
  EXPECT_TRUE(HasLine(deleted.report, "deleted 5 entries from " + archive_)) << deleted.report;
  // The folder entry src went; its kept files come back under a folder made for them.
  EXPECT_EQ((FileTree{{"src/", ""}, {"src/b.c", "b1"}, {"src/a.o", "object"}}), Extracted());
}

// -r-: each named folder is an entry of its own, so a list of every path
// gives exactly those entries, empty folders included.
TEST_P(AddChoiceTest, FoldersAloneMakeAListOfEveryPathExactlyItsEntries) {
  RunTool(dir_, {"/bin/sh", "-c", "find src -name '*.o' -prune -o -print > every-path.txt"});
  DePakResult listed = Add({"-r-", "@every-path.txt"});
  ASSERT_EQ(0, listed.exitStatus) << listed.report;
  EXPECT_EQ((FileTree{{"src/", ""},
                      {"src/a.c", "a1"},
                      {"src/b.c", "b1"},
                      {"src/empty/", ""},
                      {"src/sub/", ""},
                      {"src/sub/c.c", "c1"}}),
            Extracted());

  // Named alone, a folder is one entry; its files go in only when named.
  unlink(dir_.Join(archive_).c_str());
  WriteFile(dir_.Join("folders.txt"), "src/sub\r\nsrc/empty\r\n");
  DePakResult folders = Add({"-r-", "@folders.txt", "src/a.o"});
  ASSERT_EQ(0, folders.exitStatus) << folders.report;
  EXPECT_EQ(
      "added: src/sub\nadded: src/empty\nadded: src/a.o\nadded 3 entries to " + archive_ + "\n",
      folders.report);
  EXPECT_EQ((FileTree{{"src/", ""}, {"src/sub/", ""}, {"src/empty/", ""}, {"src/a.o", "object"}}),
            Extracted());
}

INSTANTIATE_TEST_SUITE_P(Formats, AddChoiceTest, testing::Values(".zip", ".tar", ".tar.gz", ".7z"),
                         SuffixTestName);

}  // namespace
