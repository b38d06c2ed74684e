// depak as installed (cmake --install into a scratch prefix), run as a person
// or a script runs it: names in plain shell words, the report streamed to
// standard output, failures on standard error, the result as the status,
// the bar on a terminal, and the bash completion installed beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "depak/result_codes.h"
#include "tests/support/folder_entries.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

class DepakProgramTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new ScopedTempDir;
    installed_ =
        RunProcess({CMAKE_PROGRAM, "--install", BuildPath(""), "--prefix", prefix_->path()});
  }
  static void TearDownTestSuite() {
    delete prefix_;
    prefix_ = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(0, installed_.exitStatus) << installed_.standardOutput;
    here_.workingDirectory = work_.path();
    // The library's options, from a settings file of the test's own.
    here_.environment = {"XDG_CONFIG_HOME=" + work_.Join("config")};
  }

  static std::string Depak() { return prefix_->Join("bin/depak"); }

  ProcessResult Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), Depak());
    return RunProcess(arguments, here_);
  }

  static ScopedTempDir *prefix_;
  static ProcessResult installed_;
  ScopedTempDir work_;
  ProcessOptions here_;
};

ScopedTempDir *DepakProgramTest::prefix_ = nullptr;
ProcessResult DepakProgramTest::installed_;

// The report lines that name an entry, for a tab-separated listing: its last field.
std::vector<std::string> ListedNames(const std::string &listing) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    std::string line = listing.substr(start, end - start);
    size_t tab = line.rfind('\t');
    if (tab != std::string::npos) names.push_back(line.substr(tab + 1));
    start = end == std::string::npos ? listing.size() : end + 1;
  }
  return names;
}

bool Contains(const std::vector<std::string> &names, const std::string &name) {
  for (const std::string &listed : names)
    if (listed == name) return true;
  return false;
}

// Names a shell passes as they are, that the library's own splitting would
// take apart or read as switches and list files.
const char *const kAwkwardNames[] = {
    "my file.txt", "it's \"quoted\".txt", "-starts with a dash.txt", "@not a list.txt",
    "\xe5\x90\x8d\xe5\x89\x8d \xc3\xbc.txt",  // UTF-8: Japanese and a German umlaut
    "  two leading blanks"};

TEST_F(DepakProgramTest, AwkwardNamesSurviveEveryLetterAsPlainShellWords) {
  ASSERT_EQ(0, mkdir(work_.Join("in").c_str(), 0755));
  std::vector<std::string> add = {"a", "names.zip", "--"};
  for (const char *name : kAwkwardNames) {
    WriteFile(work_.Join(std::string("in/") + name), std::string("data of ") + name);
    add.push_back(std::string("in/") + name);
  }
  ProcessResult added = Run(add);
  ASSERT_EQ(0, added.exitStatus) << added.standardOutput << added.standardError;
  EXPECT_EQ("", added.standardError);

  ProcessResult listed = Run({"l", "-s", "names.zip"});
  ASSERT_EQ(0, listed.exitStatus) << listed.standardError;
  std::vector<std::string> names = ListedNames(listed.standardOutput);
  for (const char *name : kAwkwardNames)
    EXPECT_TRUE(Contains(names, std::string("in/") + name)) << name << " in\n"
                                                            << listed.standardOutput;

  ProcessResult tested = Run({"t", "names.zip"});
  EXPECT_EQ(0, tested.exitStatus) << tested.standardOutput << tested.standardError;

  ProcessResult extracted = Run({"x", "names.zip", "-o", "out dir"});
  ASSERT_EQ(0, extracted.exitStatus) << extracted.standardOutput << extracted.standardError;
  for (const char *name : kAwkwardNames) {
    std::string data;
    EXPECT_TRUE(ReadFile(work_.Join(std::string("out dir/in/") + name), &data)) << name;
    EXPECT_EQ(std::string("data of ") + name, data);
  }

  // Each name as the one pattern of e, then of d.
  for (const char *name : kAwkwardNames) {
    SCOPED_TRACE(name);
    ProcessResult one = Run({"e", "names.zip", "-oflat", "-y", "--", std::string("in/") + name});
    EXPECT_EQ(0, one.exitStatus) << one.standardOutput << one.standardError;
    std::string data;
    EXPECT_TRUE(ReadFile(work_.Join(std::string("flat/") + name), &data));
    EXPECT_EQ(std::string("data of ") + name, data);
  }
  for (const char *name : kAwkwardNames) {
    ProcessResult deleted = Run({"d", "names.zip", "--", std::string("in/") + name});
    EXPECT_EQ(0, deleted.exitStatus) << name << deleted.standardOutput << deleted.standardError;
  }
  listed = Run({"l", "-s", "names.zip"});
  EXPECT_EQ(0, listed.exitStatus) << listed.standardError;
  EXPECT_EQ(std::vector<std::string>{}, ListedNames(listed.standardOutput))
      << listed.standardOutput;
}

// A ustar header of an empty file.
std::string TarHeader(const std::string &name) {
  char header[512] = {};
  snprintf(header, 100, "%s", name.c_str());
  memcpy(header + 100, "0000644", 8);
  memcpy(header + 108, "0000000", 8);
  memcpy(header + 116, "0000000", 8);
  memcpy(header + 124, "00000000000", 12);
  memcpy(header + 136, "14000000000", 12);
  memset(header + 148, ' ', 8);
  header[156] = '0';
  memcpy(header + 257, "ustar", 6);
  memcpy(header + 263, "00", 2);
  unsigned sum = 0;
  for (unsigned char byte : header) sum += byte;
  snprintf(header + 148, 8, "%06o", sum);
  return std::string(header, sizeof header);
}

const int kManyEntries = 100000;

std::string ManyEntriesTar() {
  std::string tar;
  tar.reserve(static_cast<size_t>(kManyEntries + 2) * 512);
  char name[64];
  for (int i = 0; i < kManyEntries; ++i) {
    snprintf(name, sizeof name, "entries/entry-%06d.txt", i);
    tar += TarHeader(name);
  }
  return tar + std::string(1024, '\0');
}

uint64_t BytesRead(int pid) {
  std::string io;
  if (!ReadFile("/proc/" + std::to_string(pid) + "/io", &io)) return 0;
  unsigned long long bytes = 0;
  sscanf(io.c_str(), "rchar: %llu", &bytes);
  return bytes;
}

TEST_F(DepakProgramTest, AListingOfAHundredThousandEntriesComesWholeAndAsItIsRead) {
  const std::string tar = ManyEntriesTar();
  WriteFile(work_.Join("many.tar"), tar);
  StartedProcess started = StartProcess({Depak(), "l", "-s", "many.tar"}, here_);
  ASSERT_GT(started.pid, 0);
  // The first row arrives while the worker has read only the archive's start:
  // unread, the pipes fill and the work waits for the reader.
  std::string first;
  char byte;
  while (first.find('\n') == std::string::npos && read(started.output, &byte, 1) == 1)
    first += byte;
  EXPECT_NE(std::string::npos, first.find("entries/entry-000000.txt")) << first;
  usleep(300 * 1000);
  std::vector<int> below = ProcessesBelow(started.pid);
  ASSERT_FALSE(below.empty()) << "no worker below depak";
  EXPECT_LT(BytesRead(below[0]), tar.size() / 2);
  ProcessResult rest = FinishProcess(started);
  EXPECT_EQ(0, rest.exitStatus) << rest.standardError;
  std::vector<std::string> names = ListedNames(first + rest.standardOutput);
  ASSERT_EQ(static_cast<size_t>(kManyEntries), names.size());
  EXPECT_EQ("entries/entry-099999.txt", names.back());

  // The people's listing too, every row and the total.
  ProcessResult people = Run({"l", "many.tar"});
  ASSERT_EQ(0, people.exitStatus) << people.standardError;
  size_t rows = 0;
  for (size_t at = people.standardOutput.find(" entries/entry-"); at != std::string::npos;
       at = people.standardOutput.find(" entries/entry-", at + 1))
    ++rows;
  EXPECT_EQ(static_cast<size_t>(kManyEntries), rows);
  EXPECT_NE(std::string::npos, people.standardOutput.find(" 100000 entries, archive "));
}

TEST_F(DepakProgramTest, EachFailureGivesItsStatusAndSaysWhyOnStandardError) {
  ASSERT_EQ(0, mkdir(work_.Join("docs").c_str(), 0755));
  WriteFile(work_.Join("docs/a.txt"), "a\n");
  ASSERT_EQ(0, Run({"a", "docs.zip", "docs"}).exitStatus);
  ASSERT_EQ(0, Run({"x", "docs.zip", "-o", "out"}).exitStatus);
  WriteFile(work_.Join("garbage.zip"), std::string(4096, 'g'));
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char *said;
    bool usage;
  } cases[] = {
      {{}, 1, "missing command letter", true},
      {{"q", "docs.zip"}, 1, "unknown command: q", true},
      {{"l"}, 1, "missing archive name", true},
      {{"l", "docs.zip", "-z"}, 1, "unknown switch: -z", true},
      {{"x", "docs.zip", "-s"}, 1, "switch does not apply to this command: -s", true},
      {{"l", "missing.zip"}, 2, "cannot find archive: missing.zip", false},
      {{"l", "garbage.zip"}, 4, "garbage.zip", false},
      {{"x", "docs.zip", "-o", "out", "nothing*"}, 8, "no entry matches: nothing*", false},
      {{"x", "docs.zip", "-o", "out"}, 9, "docs/a.txt", false},
      {{"t", "docs"}, 12, "docs", false},
  };
  for (const Case &c : cases) {
    std::string shown;
    for (const std::string &argument : c.arguments) shown += " " + argument;
    SCOPED_TRACE("depak" + shown);
    ProcessResult run = Run(c.arguments);
    EXPECT_EQ(c.status, run.exitStatus) << run.standardOutput << run.standardError;
    EXPECT_NE(std::string::npos, run.standardError.find(c.said)) << run.standardError;
    EXPECT_EQ(0u, run.standardError.find("depak: ")) << run.standardError;
    EXPECT_EQ(c.usage, run.standardError.find("usage: depak") != std::string::npos)
        << run.standardError;
  }
}

// Files whose bytes a text mode or a lost block would change.
void WriteStreamFixture(const ScopedTempDir &work) {
  ASSERT_EQ(0, mkdir(work.Join("docs").c_str(), 0755));
  ASSERT_EQ(0, mkdir(work.Join("docs/sub").c_str(), 0755));
  WriteFile(work.Join("docs/a.txt"), "line one\r\nline two\n\x1a end\n");
  std::string binary;
  for (uint32_t i = 0; i < 300000; ++i) binary += static_cast<char>((i * 7919u) >> 3);
  WriteFile(work.Join("docs/sub/b.bin"), binary);
  WriteFile(work.Join("docs/sub/c.txt"), "c\n");
}

void ExpectSameFiles(const ScopedTempDir &work, const std::string &folder) {
  for (const char *name : {"docs/a.txt", "docs/sub/b.bin", "docs/sub/c.txt"}) {
    std::string original, copy;
    ASSERT_TRUE(ReadFile(work.Join(name), &original)) << name;
    EXPECT_TRUE(ReadFile(work.Join(folder + "/" + name), &copy)) << folder << "/" << name;
    EXPECT_TRUE(original == copy) << folder << "/" << name << " differs";
  }
}

TEST_F(DepakProgramTest, DashReadsTheArchiveFromStandardInputForLTXAndE) {
  WriteStreamFixture(work_);
  for (const char *archive : {"docs.tar", "docs.tar.gz", "docs.zip"}) {
    SCOPED_TRACE(archive);
    ProcessResult made = Run({"a", archive, "docs"});
    ASSERT_EQ(0, made.exitStatus) << made.standardOutput << made.standardError;
    std::string bytes;
    ASSERT_TRUE(ReadFile(work_.Join(archive), &bytes));
    here_.standardInput = bytes;

    ProcessResult listed = Run({"l", "-s", "-"});
    EXPECT_EQ(0, listed.exitStatus) << listed.standardError;
    std::vector<std::string> names = ListedNames(listed.standardOutput);
    for (const char *name : {"docs/a.txt", "docs/sub/b.bin", "docs/sub/c.txt"})
      EXPECT_TRUE(Contains(names, name)) << name << " in\n" << listed.standardOutput;
    ProcessResult people = Run({"l", "-"});
    EXPECT_EQ(0, people.exitStatus) << people.standardError;
    EXPECT_NE(std::string::npos, people.standardOutput.find("archive read from standard input"))
        << people.standardOutput;

    ProcessResult tested = Run({"t", "-"});
    EXPECT_EQ(0, tested.exitStatus) << tested.standardOutput << tested.standardError;
    EXPECT_NE(std::string::npos, tested.standardOutput.find("no errors")) << tested.standardOutput;

    std::string out = std::string("out-") + archive;
    ProcessResult extracted = Run({"x", "-", "-o", out});
    EXPECT_EQ(0, extracted.exitStatus) << extracted.standardOutput << extracted.standardError;
    ExpectSameFiles(work_, out);

    ProcessResult flat = Run({"e", "-", "-o", out + "-flat", "*.txt"});
    EXPECT_EQ(0, flat.exitStatus) << flat.standardOutput << flat.standardError;
    std::string c;
    EXPECT_TRUE(ReadFile(work_.Join(out + "-flat/c.txt"), &c));
    EXPECT_EQ("c\n", c);
  }
  // No file named "-" was read or made.
  struct stat info;
  EXPECT_NE(0, lstat(work_.Join("-").c_str(), &info));

  here_.standardInput = std::string(4096, 'g');
  ProcessResult garbage = Run({"l", "-"});
  EXPECT_EQ(4, garbage.exitStatus) << garbage.standardOutput << garbage.standardError;
  EXPECT_NE(std::string::npos, garbage.standardError.find("not an archive: -"))
      << garbage.standardError;
  ProcessResult deleted = Run({"d", "-", "docs/a.txt"});
  EXPECT_EQ(1, deleted.exitStatus);
  EXPECT_NE(std::string::npos, deleted.standardError.find("cannot delete from a stream"))
      << deleted.standardError;
}

// A file redirected into depak is read from where the caller left it, and
// the data of an entry passed over is skipped by seeking, landing exactly on
// the next header.
TEST_F(DepakProgramTest, AFileOnStandardInputIsReadFromWhereItStandsAndSkippedThrough) {
  WriteStreamFixture(work_);
  ProcessResult made = Run({"a", "docs.tar", "docs/sub/b.bin", "docs/sub/c.txt"});
  ASSERT_EQ(0, made.exitStatus) << made.standardOutput << made.standardError;
  std::string archive;
  ASSERT_TRUE(ReadFile(work_.Join("docs.tar"), &archive));
  WriteFile(work_.Join("after-junk"), "JUNK!!!" + archive);
  // The shell reads the seven bytes of junk; depak takes the file from there.
  auto fromFile = [this](const std::vector<std::string> &arguments) {
    std::vector<std::string> argv = {
        "/bin/sh", "-c", "{ dd bs=7 count=1 of=/dev/null 2>/dev/null; exec \"$@\"; } <after-junk",
        "sh", Depak()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProcess(argv, here_);
  };
  ProcessResult listed = fromFile({"l", "-s", "-"});
  EXPECT_EQ(0, listed.exitStatus) << listed.standardError;
  EXPECT_EQ(std::vector<std::string>({"docs/sub/b.bin", "docs/sub/c.txt"}),
            ListedNames(listed.standardOutput));
  ProcessResult extracted = fromFile({"x", "-", "-o", "out", "docs/sub/c.txt"});
  EXPECT_EQ(0, extracted.exitStatus) << extracted.standardOutput << extracted.standardError;
  std::string c;
  EXPECT_TRUE(ReadFile(work_.Join("out/docs/sub/c.txt"), &c));
  EXPECT_EQ("c\n", c);
  EXPECT_EQ(std::vector<std::string>{"c.txt"}, FolderEntries(work_.Join("out/docs/sub")));
}

// A tar.gz from standard input is checked as a file is: every member's CRC32
// and length, through a pipe (whose first bytes may come one at a time) and
// from a file redirected into depak.
TEST_F(DepakProgramTest, AGzipTrailerThatDisagreesOnStandardInputIsDamage) {
  WriteStreamFixture(work_);
  ASSERT_EQ(0, Run({"a", "-mt1", "docs.tar.gz", "docs"}).exitStatus);
  std::string bytes;
  ASSERT_TRUE(ReadFile(work_.Join("docs.tar.gz"), &bytes));
  bytes[bytes.size() - 8] = static_cast<char>(bytes[bytes.size() - 8] ^ 0x5a);  // the CRC32
  WriteFile(work_.Join("damaged.tar.gz"), bytes);
  struct Way {
    const char *name;
    const char *shell;  // with the archive as $1, then depak and its arguments
  } ways[] = {
      {"pipe", "cat \"$1\" | { shift; \"$@\"; }"},
      {"pipe, the first byte alone",
       "{ head -c 1 \"$1\"; sleep 0.2; tail -c +2 \"$1\"; } | { shift; \"$@\"; }"},
      {"redirected file", "f=$1; shift; \"$@\" <\"$f\""},
  };
  for (const Way &way : ways) {
    SCOPED_TRACE(way.name);
    auto run = [&](const char *archive, std::vector<std::string> arguments) {
      std::vector<std::string> argv = {"/bin/sh", "-c", way.shell, "sh", archive, Depak()};
      argv.insert(argv.end(), arguments.begin(), arguments.end());
      return RunProcess(argv, here_);
    };
    ProcessResult tested = run("damaged.tar.gz", {"t", "-"});
    EXPECT_EQ(kDepakDamagedArchive, tested.exitStatus) << tested.standardError;
    EXPECT_NE(std::string::npos, tested.standardError.find("cannot read past the damage in: -"))
        << tested.standardError;
    ProcessResult extracted = run("damaged.tar.gz", {"x", "-", "-o", std::string("out-") + way.name});
    EXPECT_EQ(kDepakDamagedArchive, extracted.exitStatus) << extracted.standardError;
    ProcessResult good = run("docs.tar.gz", {"t", "-"});
    EXPECT_EQ(0, good.exitStatus) << good.standardOutput << good.standardError;
    EXPECT_NE(std::string::npos, good.standardOutput.find("no errors")) << good.standardOutput;
  }
}

TEST_F(DepakProgramTest, ATarOnStandardOutputIsTheArchiveAndNothingElse) {
  WriteStreamFixture(work_);
  struct Case {
    std::vector<std::string> format;  // the switch words
    const char *bsdtarFilter;         // what bsdtar -tvf - says it read
  } cases[] = {
      {{}, "none"},
      {{"-ttar"}, "none"},
      {{"-ttar.gz"}, "gzip"},
      {{"-t", "tgz"}, "gzip"},
      {{"-ttar.bz2"}, "bzip2"},
      {{"-ttar.xz"}, "xz"},
      {{"-ttar.zst", "-mt2"}, "zstd"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> add = {"a", "-"};
    add.insert(add.end(), c.format.begin(), c.format.end());
    add.push_back("docs");
    SCOPED_TRACE(add.size() > 3 ? add[2] : "no -t");
    here_.standardInput.clear();
    ProcessResult written = Run(add);
    ASSERT_EQ(0, written.exitStatus) << written.standardError;
    // The report went to standard error only.
    EXPECT_NE(std::string::npos, written.standardError.find("added")) << written.standardError;

    ProcessOptions feed = here_;
    feed.standardInput = written.standardOutput;
    ProcessResult listed = RunProcess({"/usr/bin/bsdtar", "-tvvf", "-"}, feed);
    EXPECT_EQ(0, listed.exitStatus) << listed.standardError;
    EXPECT_NE(std::string::npos, listed.standardOutput.find("docs/sub/b.bin"))
        << listed.standardOutput;
    EXPECT_NE(std::string::npos, listed.standardOutput.find(c.bsdtarFilter))
        << listed.standardOutput;
    std::string out = "bsdtar-" + std::to_string(&c - cases);
    ASSERT_EQ(0, mkdir(work_.Join(out).c_str(), 0755));
    ProcessResult unpacked = RunProcess({"/usr/bin/bsdtar", "-xf", "-", "-C", out}, feed);
    EXPECT_EQ(0, unpacked.exitStatus) << unpacked.standardError;
    ExpectSameFiles(work_, out);
  }
  // The plain tar is depak's own tar, as a.tar would be.
  here_.standardInput.clear();
  ProcessResult plain = Run({"a", "-", "docs"});
  ASSERT_GT(plain.standardOutput.size(), 263u);
  EXPECT_EQ(0, plain.standardOutput.compare(257, 5, "ustar"));
  struct stat info;
  EXPECT_NE(0, lstat(work_.Join("-").c_str(), &info)) << "a file named - was made";

  ProcessResult zip = Run({"a", "-", "-tzip", "docs"});
  EXPECT_EQ(4, zip.exitStatus);
  EXPECT_EQ("", zip.standardOutput);
  EXPECT_NE(std::string::npos,
            zip.standardError.find("cannot write this format to standard output"))
      << zip.standardError;
  ProcessResult notStream = Run({"a", "docs.tar", "-ttar.gz", "docs"});
  EXPECT_EQ(1, notStream.exitStatus);
  EXPECT_NE(std::string::npos, notStream.standardError.find("-ttar.gz")) << notStream.standardError;
}

TEST_F(DepakProgramTest, AFailureWhileWritingToStandardOutputFailsAndLeavesTheArchiveCutShort) {
  WriteStreamFixture(work_);
  // A name that cannot be found: nothing is written.
  ProcessResult missing = Run({"a", "-", "docs", "not-there"});
  EXPECT_EQ(kDepakCannotReadInput, missing.exitStatus) << missing.standardError;
  EXPECT_NE(std::string::npos, missing.standardError.find("cannot find file: not-there"))
      << missing.standardError;
  EXPECT_EQ("", missing.standardOutput);

  // A file that cannot be read after another was written (as nobody, for
  // whom a mode of 000 holds): the stream stops without the archive's end.
  ASSERT_EQ(0, chmod(work_.path().c_str(), 0777));
  ASSERT_EQ(0, chmod(prefix_->path().c_str(), 0755));
  WriteFile(work_.Join("secret.txt"), "secret\n");
  ASSERT_EQ(0, chmod(work_.Join("secret.txt").c_str(), 0));
  ProcessOptions asNobody = here_;
  asNobody.runAsUser = "nobody";
  ProcessResult unreadable =
      RunProcess({Depak(), "a", "-", "docs/sub/b.bin", "secret.txt"}, asNobody);
  EXPECT_EQ(kDepakCannotReadInput, unreadable.exitStatus) << unreadable.standardError;
  EXPECT_NE(std::string::npos,
            unreadable.standardError.find("cannot read file: secret.txt (Permission denied)"))
      << unreadable.standardError;
  ASSERT_FALSE(unreadable.standardOutput.empty());
  ProcessOptions feed = here_;
  feed.standardInput = unreadable.standardOutput;
  ProcessResult listed = RunProcess({"/usr/bin/bsdtar", "-tf", "-"}, feed);
  EXPECT_NE(0, listed.exitStatus) << "a whole archive: " << listed.standardOutput;

  // A reader that goes half-way: the rest cannot be written.
  WriteFile(work_.Join("big.bin"), std::string(8 << 20, 'z'));
  ProcessResult cut = RunProcess(
      {"/bin/bash", "-c", "\"$1\" a - big.bin | head -c 100 >/dev/null; echo \"${PIPESTATUS[0]}\"",
       "bash", Depak()},
      here_);
  EXPECT_EQ(std::to_string(kDepakCannotWrite) + "\n", cut.standardOutput) << cut.standardError;
  EXPECT_NE(std::string::npos, cut.standardError.find("(Broken pipe)")) << cut.standardError;
}

TEST_F(DepakProgramTest, DashAsTheFolderGivesTheFilesDataOnStandardOutputAndNothingElse) {
  WriteStreamFixture(work_);
  ASSERT_EQ(0, Run({"a", "docs.tar.gz", "docs"}).exitStatus);
  ASSERT_EQ(0, Run({"a", "docs.zip", "docs"}).exitStatus);
  std::string a, b, c;
  ASSERT_TRUE(ReadFile(work_.Join("docs/a.txt"), &a));
  ASSERT_TRUE(ReadFile(work_.Join("docs/sub/b.bin"), &b));
  ASSERT_TRUE(ReadFile(work_.Join("docs/sub/c.txt"), &c));
  for (const char *archive : {"docs.tar.gz", "docs.zip"}) {
    SCOPED_TRACE(archive);
    ProcessResult one = Run({"x", archive, "-o", "-", "docs/sub/b.bin"});
    EXPECT_EQ(0, one.exitStatus) << one.standardError;
    EXPECT_TRUE(one.standardOutput == b) << one.standardOutput.size() << " bytes";
    EXPECT_NE(std::string::npos, one.standardError.find("docs/sub/b.bin")) << one.standardError;
    // Several files follow each other in the archive's order; folders give nothing.
    ProcessResult all = Run({"x", archive, "-o-", "-q"});
    EXPECT_EQ(0, all.exitStatus) << all.standardError;
    EXPECT_EQ(a.size() + b.size() + c.size(), all.standardOutput.size());
    EXPECT_NE(std::string::npos, all.standardOutput.find(a));
    EXPECT_NE(std::string::npos, all.standardOutput.find(b));
    ProcessResult none = Run({"x", archive, "-o", "-", "nothing*"});
    EXPECT_EQ(8, none.exitStatus);
    EXPECT_EQ("", none.standardOutput);
    EXPECT_NE(std::string::npos, none.standardError.find("no entry matches: nothing*"));
  }
  // Both streams at once: the archive from standard input, a file's data out.
  ASSERT_TRUE(ReadFile(work_.Join("docs.tar.gz"), &here_.standardInput));
  ProcessResult piped = Run({"x", "-", "-o", "-", "docs/a.txt"});
  EXPECT_EQ(0, piped.exitStatus) << piped.standardError;
  EXPECT_EQ(a, piped.standardOutput);
  struct stat info;
  EXPECT_NE(0, lstat(work_.Join("-").c_str(), &info)) << "a folder named - was made";
}

TEST_F(DepakProgramTest, HelpNamesEveryLetterSwitchAndFormatWithExamplesAndVersionTheRelease) {
  ProcessResult help = Run({"--help"});
  EXPECT_EQ(0, help.exitStatus);
  EXPECT_EQ("", help.standardError);
  for (const char *text :
       {"depak a backup.zip", "depak x backup.zip", "depak e backup.zip", "depak l backup.zip",
        "depak t backup.zip", "depak d backup.zip", "-o DIR", "-y", "-n", "-m0..-m9", "-mt N",
        "-s", "-q", "-@ FILE", "--", ".zip", ".7z", ".tar.gz", ".tar.bz2", ".tar.xz",
        ".tar.zst"})
    EXPECT_NE(std::string::npos, help.standardOutput.find(text)) << text;
  ProcessResult version = Run({"--version"});
  EXPECT_EQ(0, version.exitStatus);
  EXPECT_EQ("depak " OVAK_VERSION "\n", version.standardOutput);
}

// What depak writes on standard error when that is a terminal (standard
// output goes to a pipe that is drained): the status in *status.
std::string ErrorsOnTerminal(const std::vector<std::string> &arguments, const std::string &folder,
                             int *status) {
  int master = -1, slave = -1;
  std::string shown;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "cannot open a pseudo-terminal";
    return shown;
  }
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    std::vector<std::string> copy = arguments;
    std::vector<char *> argv = NullTerminatedPointers(copy);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(slave);
  char chunk[4096];
  for (;;) {
    struct pollfd ready = {master, POLLIN, 0};
    if (poll(&ready, 1, 60000) <= 0) break;
    ssize_t got = read(master, chunk, sizeof chunk);
    if (got <= 0) break;  // EIO once the program has ended
    shown.append(chunk, static_cast<size_t>(got));
  }
  close(master);
  int wait = 0;
  waitpid(pid, &wait, 0);
  *status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  return shown;
}

// Some seconds of compression at the strongest levels: pseudo-random bytes,
// or letters at random (which LZMA2's match finder takes longest over).
void WriteSlowInput(const std::string &path, size_t size = 48 << 20, bool letters = false) {
  std::string data(size, '\0');
  uint64_t state = 88172645463325252ull;
  for (char &byte : data) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    byte = static_cast<char>(letters ? 'a' + state % 26 : state);
  }
  WriteFile(path, data);
}

TEST_F(DepakProgramTest, TheBarShowsOnATerminalForLongWorkAndNeverThroughAPipeOrWithQ) {
  WriteSlowInput(work_.Join("big.bin"));
  int status = -1;
  std::string shown =
      ErrorsOnTerminal({Depak(), "a", "slow.tar.gz", "-m9", "-mt1", "big.bin"}, work_.path(),
                       &status);
  EXPECT_EQ(0, status);
  EXPECT_NE(std::string::npos, shown.find("big.bin")) << shown;
  EXPECT_NE(std::string::npos, shown.find("\r")) << shown;
  EXPECT_NE(std::string::npos, shown.find("\033[K")) << shown;
  EXPECT_NE(std::string::npos, shown.find("%")) << shown;

  shown = ErrorsOnTerminal({Depak(), "a", "quiet.tar.gz", "-q", "-m9", "-mt1", "big.bin"},
                           work_.path(), &status);
  EXPECT_EQ(0, status);
  EXPECT_EQ("", shown);

  ProcessResult piped = Run({"a", "piped.tar.gz", "-m9", "-mt1", "big.bin"});
  EXPECT_EQ(0, piped.exitStatus);
  EXPECT_EQ("", piped.standardError);
  EXPECT_EQ(std::string::npos, piped.standardOutput.find("\033[K"));
}

// Once the last file is given, the compressor works on what it holds for far
// longer than the library's grace after a signal: xz's threads, our 7z
// writer's blocks in threads or, with one thread, the data it held back to
// fit its dictionary to. A stop must not wait for them, or the worker is
// killed and its lock file stays.
TEST_F(DepakProgramTest, ATermWhileLzmaThreadsStillCompressIsAnInterruptionThatLeavesNothing) {
  WriteSlowInput(work_.Join("slow.txt"), 40 << 20, true);
  const struct {
    const char *archive;
    const char *threads;
  } cases[] = {{"slow.tar.xz", "-mt2"}, {"slow.7z", "-mt2"}, {"slow.7z", "-mt1"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.archive) + " " + c.threads);
    StartedProcess started =
        StartProcess({Depak(), "a", c.archive, "-m7", c.threads, "slow.txt"}, here_);
    ASSERT_GT(started.pid, 0);
    std::string shown;
    char byte;
    while (shown.find("added: slow.txt") == std::string::npos &&
           read(started.output, &byte, 1) == 1)
      shown += byte;
    ASSERT_NE(std::string::npos, shown.find("added: slow.txt")) << shown;
    EXPECT_EQ(0, kill(started.pid, SIGTERM));
    ProcessResult rest = FinishProcess(started);
    EXPECT_EQ(kDepakInterrupted, rest.exitStatus) << rest.standardError;
    EXPECT_NE(std::string::npos, rest.standardOutput.find("stopped and undone"))
        << rest.standardOutput;
    EXPECT_EQ(std::vector<std::string>{"slow.txt"}, FolderEntries(work_.path()));
  }
}

// What the completion offers for the words after "depak" (shell words, the
// last the one being completed): every reply exactly, or some that must be
// offered and some that must not.
struct CompletionCase {
  const char *words;
  std::string replies;  // each followed by "|"; empty: see offered and left out
  std::vector<std::string> offered, leftOut;
};

TEST_F(DepakProgramTest, BashCompletesLettersSwitchesAndArchivesBySuffix) {
  for (const char *name : {"a.zip", "b.tar.gz", "c.txt", "my d.7z"}) WriteFile(work_.Join(name), "");
  ASSERT_EQ(0, mkdir(work_.Join("sub").c_str(), 0755));
  const std::vector<std::string> archives = {"sub|", "a.zip|", "b.tar.gz|", "my d.7z|"};
  const std::string levels = "-m0|-m1|-m2|-m3|-m4|-m5|-m6|-m7|-m8|-m9|-mt|-cp|-x|";
  const std::string adding = levels + "-u|-f|-FS|-r-|-q|-p|-p@|";
  const std::string streamFormats = "tar|tar.gz|tgz|tar.bz2|tar.xz|tar.zst|";
  const std::vector<CompletionCase> cases = {
      {"''", "a|x|e|l|t|d|--help|--version|", {}, {}},
      {"x ''", "", archives, {"c.txt"}},
      {"a ''", "", archives, {"c.txt"}},
      // While the archive is due, "-" (standard input or output) is one.
      {"x -", "-|-o|-y|-n|-mt|-cp|-x|-q|-p|-p@|-@|--|", {}, {}},
      {"l a.zip -", "-s|-cp|-x|-p|-p@|-@|--|", {}, {}},
      {"t a.zip -", "-mt|-cp|-x|-q|-p|-p@|-@|--|", {}, {}},
      // A stream cannot be deleted from, and d takes no password.
      {"d -", levels + "-q|-@|--|", {}, {}},
      // -t, the tar format on standard output, only where the archive is "-" or still due.
      {"a -", "-|" + adding + "-t|-@|--|", {}, {}},
      {"a - -", adding + "-t|-@|--|", {}, {}},
      {"a a.zip -", adding + "-@|--|", {}, {}},
      {"a - -t ''", streamFormats, {}, {}},
      {"a - -ttar.", "-ttar.gz|-ttar.bz2|-ttar.xz|-ttar.zst|", {}, {}},
      {"a - -t tar docs -", adding + "-t|-@|--|", {}, {}},
      {"x a.zip -o ''", "-|sub|", {}, {}},
      {"x a.zip -cp93", "-cp932|-cp936|", {}, {}},
      {"l a.zip -cp", "", {"-cp437|", "-cp1252|", "-cp65001|"}, {"-s|"}},
      // A file in the same word as its switch: the password's, a list of patterns or names.
      {"t a.zip -p@m", "-p@my d.7z|", {}, {}},
      {"x a.zip -p@", "", {"-p@a.zip|", "-p@c.txt|", "-p@sub|"}, {}},
      {"l a.zip -x@c", "-x@c.txt|", {}, {}},
      {"a a.zip -@c", "-@c.txt|", {}, {}},
      {"a a.zip -@ c", "c.txt|", {}, {}},
      // -x takes the next word: the archive is still to come.
      {"x -x '*.o' ''", "", {"a.zip|"}, {"c.txt"}},
      // After --, every word is a name: no switch, and the first is the archive.
      {"x -- -", "|", {}, {}},
      {"x -- a.zip ''", "", {"c.txt|"}, {}},
  };
  std::string script =
      "source \"$1\"\n"
      "complete -p depak\n"
      "ask() { COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _depak;\n"
      "  printf '%s|' \"${COMPREPLY[@]}\"; echo; }\n";
  for (const CompletionCase &row : cases) script += std::string("ask depak ") + row.words + "\n";
  ProcessResult run = RunProcess(
      {"/bin/bash", "-c", script, "bash",
       prefix_->Join("share/bash-completion/completions/depak")},
      here_);
  ASSERT_EQ(0, run.exitStatus) << run.standardError;
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = run.standardOutput.find('\n', start)) != std::string::npos;
       start = end + 1)
    lines.push_back(run.standardOutput.substr(start, end - start));
  ASSERT_EQ(cases.size() + 1, lines.size()) << run.standardOutput;
  EXPECT_EQ("complete -F _depak depak", lines[0]);
  for (size_t i = 0; i < cases.size(); ++i) {
    const CompletionCase &row = cases[i];
    const std::string &replies = lines[i + 1];
    SCOPED_TRACE(row.words);
    if (!row.replies.empty()) {
      EXPECT_EQ(row.replies, replies);
    }
    for (const std::string &offered : row.offered)
      EXPECT_NE(std::string::npos, replies.find(offered)) << replies;
    for (const std::string &leftOut : row.leftOut)
      EXPECT_EQ(std::string::npos, replies.find(leftOut)) << replies;
  }
}

}  // namespace
