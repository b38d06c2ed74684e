// a on a plain tar whose names are all new appends where the old archive
// ends: the old bytes stay as they were (the same file, not a copy), other
// tools read old and new entries, and a full disk, a signal or a kill half-way
// leaves the old archive. A name that is there already, or a tar in doubt,
// takes the rewrite.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "depak/result_codes.h"
#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"
#include "tests/support/folder_entries.h"
#include "tests/support/small_disk.h"

namespace {

const char kBsdtar[] = "/usr/bin/bsdtar";
const char kGnuTar[] = "/usr/bin/tar";
const char kPython[] = "/usr/bin/python3";
// Each member's name and data, as Python's own reader sees them.
const char kTarMembers[] =
    "import sys, tarfile\n"
    "with tarfile.open(sys.argv[1]) as t:\n"
    "    for m in t.getmembers():\n"
    "        data = t.extractfile(m).read().decode() if m.isfile() else ''\n"
    "        print(m.name + '=' + data.strip())\n";

std::string Bytes(const std::string &path) {
  std::string bytes;
  return ReadFile(path, &bytes) ? bytes : "(missing)";
}

ino_t InodeOf(const std::string &path) {
  struct stat info = {};
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

off_t SizeOf(const std::string &path) {
  struct stat info = {};
  return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// A pax global header block with records, and the records padded to a block.
std::string PaxGlobalHeader(const std::string &records) {
  std::string block(512, '\0');
  block.replace(0, 17, "pax_global_header");
  block.replace(100, 7, "0000644");
  char size[13];
  snprintf(size, sizeof size, "%011o", static_cast<unsigned>(records.size()));
  block.replace(124, 11, size);
  block.replace(136, 11, "00000000000");
  block[156] = 'g';
  block.replace(257, 6, std::string("ustar\0", 6));
  block.replace(263, 2, "00");
  block.replace(148, 8, "        ");
  unsigned sum = 0;
  for (unsigned char byte : block) sum += byte;
  char checksum[8];
  snprintf(checksum, sizeof checksum, "%06o", sum);
  block.replace(148, 7, std::string(checksum, 7));
  std::string data = records;
  data.resize((data.size() + 511) / 512 * 512, '\0');
  return block + data;
}

class TarAppendTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_.Join("a.txt"), "first\n");
    WriteFile(dir_.Join("b.txt"), "second\n");
    WriteFile(dir_.Join("c.txt"), "third\n");
  }

  // Lists archive with bsdtar and GNU tar, which must agree and not warn; the names.
  std::string ListedByTools(const std::string &archive) {
    ProcessResult bsd = RunTool(dir_, {kBsdtar, "-tf", archive});
    ProcessResult gnu = RunTool(dir_, {kGnuTar, "-tf", archive});
    EXPECT_EQ("", gnu.standardError);
    EXPECT_EQ(bsd.standardOutput, gnu.standardOutput);
    return gnu.standardOutput;
  }

  std::string MembersByPython(const std::string &archive) {
    return RunTool(dir_, {kPython, "-c", kTarMembers, archive}).standardOutput;
  }

  ScopedTempDir dir_;
};

TEST_F(TarAppendTest, NewNamesGoInPlaceAndEveryReaderSeesOldAndNew) {
  struct MadeBy {
    const char *what;
    std::vector<std::string> argv;  // empty: our own add of a.txt and b.txt
    const char *oldListing;
    const char *oldMembers;
  };
  for (const char *folder : {"f", "g", "h"}) mkdir(dir_.Join(folder).c_str(), 0755);
  const char kTwoFiles[] = "a.txt\nb.txt\n";
  const char kTwoMembers[] = "a.txt=first\nb.txt=second\n";
  const MadeBy makers[] = {
      {"our add", {}, kTwoFiles, kTwoMembers},
      // GNU tar pads to its 10 KiB records: zeros after the end marker.
      {"GNU tar", {kGnuTar, "-cf", "t.tar", "a.txt", "b.txt"}, kTwoFiles, kTwoMembers},
      // Seven blocks: the end marker crosses a page, and the commit takes two writes.
      {"an end marker across a page",
       {kGnuTar, "-cf", "t.tar", "a.txt", "b.txt", "f", "g", "h"},
       "a.txt\nb.txt\nf/\ng/\nh/\n",
       "a.txt=first\nb.txt=second\nf=\ng=\nh=\n"},
  };
  for (const MadeBy &maker : makers) {
    SCOPED_TRACE(maker.what);
    unlink(dir_.Join("t.tar").c_str());
    if (maker.argv.empty()) {
      DePakResult made = RunDePak(dir_, {"a", "t.tar", "a.txt", "b.txt"});
      ASSERT_EQ(0, made.exitStatus) << made.report;
    } else {
      RunTool(dir_, maker.argv);
    }
    const std::string before = Bytes(dir_.Join("t.tar"));
    const ino_t file = InodeOf(dir_.Join("t.tar"));
    const std::string oldEntries = before.substr(0, before.find(std::string(1024, '\0'), 512));

    DePakResult added = RunDePak(dir_, {"a", "t.tar", "c.txt"});
    ASSERT_EQ(0, added.exitStatus) << added.report;
    EXPECT_TRUE(HasLine(added.report, "added: c.txt")) << added.report;
    EXPECT_TRUE(HasLine(added.report, "added 1 entry to t.tar")) << added.report;
    EXPECT_EQ(file, InodeOf(dir_.Join("t.tar"))) << "rewritten, not appended";
    EXPECT_EQ(oldEntries, Bytes(dir_.Join("t.tar")).substr(0, oldEntries.size()));
    EXPECT_EQ(std::string(maker.oldListing) + "c.txt\n", ListedByTools("t.tar"));
    EXPECT_EQ(std::string(maker.oldMembers) + "c.txt=third\n", MembersByPython("t.tar"));
    EXPECT_EQ("third\n", RunTool(dir_, {kBsdtar, "-xOf", "t.tar", "c.txt"}).standardOutput);
    for (const std::string &entry : FolderEntries(dir_.path()))
      EXPECT_NE(0u, entry.find("t.tar.")) << "left behind: " << entry;
  }
}

TEST_F(TarAppendTest, ANameAlreadyThereOrATarInDoubtIsRewritten) {
  struct DoubtCase {
    const char *what;
    void (*spoil)(std::string *bytes);
  };
  const DoubtCase cases[] = {
      {"a name already there", nullptr},
      {"no end marker", [](std::string *bytes) { bytes->resize(bytes->size() - 1024); }},
      {"one zero block only", [](std::string *bytes) { bytes->resize(bytes->size() - 512); }},
      {"more than 1 MiB after the end", [](std::string *bytes) { bytes->append(2 << 20, 'x'); }},
      {"a header's checksum wrong", [](std::string *bytes) { (*bytes)[0] ^= 1; }},
      // Its values would hold for the appended entries too: path= would rename them.
      {"a pax global header",
       [](std::string *bytes) { bytes->insert(0, PaxGlobalHeader("21 path=renamed.txt\n")); }},
  };
  for (const DoubtCase &c : cases) {
    SCOPED_TRACE(c.what);
    unlink(dir_.Join("t.tar").c_str());
    DePakResult made = RunDePak(dir_, {"a", "t.tar", "a.txt", "b.txt"});
    ASSERT_EQ(0, made.exitStatus) << made.report;
    std::string bytes = Bytes(dir_.Join("t.tar"));
    if (c.spoil) c.spoil(&bytes);
    WriteFile(dir_.Join("t.tar"), bytes);
    WriteFile(dir_.Join("a.txt"), "changed\n");
    const ino_t file = InodeOf(dir_.Join("t.tar"));

    DePakResult added = RunDePak(dir_, {"a", "t.tar", c.spoil ? "c.txt" : "a.txt"});
    if (!c.spoil) {
      EXPECT_EQ(0, added.exitStatus) << added.report;
      EXPECT_TRUE(HasLine(added.report, "replaced: a.txt")) << added.report;
      EXPECT_EQ("b.txt=second\na.txt=changed\n", MembersByPython("t.tar"));
    }
    if (added.exitStatus == 0) {
      // The rewrite read the old entries it could and wrote a clean archive.
      EXPECT_NE(file, InodeOf(dir_.Join("t.tar"))) << "appended in place: " << added.report;
      EXPECT_NE(std::string::npos, ListedByTools("t.tar").find(c.spoil ? "c.txt\n" : "a.txt\n"));
    } else {
      // The rewrite refused the archive, as it does without the append.
      EXPECT_EQ(bytes, Bytes(dir_.Join("t.tar"))) << added.report;
    }
    WriteFile(dir_.Join("a.txt"), "first\n");
  }
}

TEST_F(TarAppendTest, AFullDiskLeavesTheOldArchiveByteForByte) {
  const std::string store = dir_.Join("store");
  SmallDisk disk(store, "1m");
  ASSERT_TRUE(disk.mounted()) << disk.error();
  DePakResult made = RunDePak(dir_, {"a", "store/t.tar", "a.txt", "b.txt"});
  ASSERT_EQ(0, made.exitStatus) << made.report;
  WriteFile(dir_.Join("large.bin"), MixedBytes(3 << 20, 4));
  const std::string before = Bytes(store + "/t.tar");

  DePakResult added = RunDePak(dir_, {"a", "store/t.tar", "c.txt", "large.bin"});
  EXPECT_EQ(kDepakDiskFull, added.exitStatus) << added.report << added.errors;
  EXPECT_EQ(before, Bytes(store + "/t.tar"));
  EXPECT_EQ(std::vector<std::string>{"t.tar"}, FolderEntries(store));
  // The room is there again for an add that fits.
  DePakResult small = RunDePak(dir_, {"a", "store/t.tar", "c.txt"});
  EXPECT_EQ(0, small.exitStatus) << small.report;
  EXPECT_EQ("a.txt\nb.txt\nc.txt\n", ListedByTools("store/t.tar"));
}

// A signal while a large file goes in, or the worker that writes it killed:
// the old archive stays.
TEST_F(TarAppendTest, ASignalOrAKillHalfWayLeavesTheOldArchive) {
  WriteFile(dir_.Join("big.bin"), MixedBytes(256 << 20, 7));
  const int signals[] = {SIGINT, SIGKILL};
  for (int signal : signals) {
    SCOPED_TRACE(strsignal(signal));
    unlink(dir_.Join("t.tar").c_str());
    DePakResult made = RunDePak(dir_, {"a", "t.tar", "a.txt", "b.txt"});
    ASSERT_EQ(0, made.exitStatus) << made.report;
    const std::string before = Bytes(dir_.Join("t.tar"));
    const off_t oldSize = static_cast<off_t>(before.size());

    StartedProcess run = StartDePak(dir_, dir_.Join("work.txt"), {"a", "t.tar", "big.bin"});
    // Under way once the new entry's bytes reach past the old end.
    bool endedFirst = false;
    while (SizeOf(dir_.Join("t.tar")) <= oldSize + (1 << 20) && !endedFirst) {
      siginfo_t info = {};
      endedFirst =
          waitid(P_PID, run.pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == run.pid;
      usleep(200);
    }
    // SIGINT goes to ovak, which passes it on; SIGKILL to the worker itself, as
    // a killed ovak would only have its worker sent SIGTERM.
    if (signal == SIGKILL) {
      for (int below : ProcessesBelow(run.pid)) kill(below, SIGKILL);
    } else {
      kill(run.pid, signal);
    }
    ProcessResult ended = FinishProcess(run);
    ASSERT_FALSE(endedFirst) << "the add ended before the signal: " << ended.exitStatus;

    if (signal == SIGKILL) {
      // A worker killed by SIGKILL is taken for one the system killed for its memory.
      EXPECT_EQ(kDepakOutOfMemory, ended.exitStatus) << Bytes(dir_.Join("work.txt"));
      // Nothing was put back: the new entry's bytes lie after the old end,
      // where they are no entry to any reader.
      EXPECT_GT(SizeOf(dir_.Join("t.tar")), oldSize);
      EXPECT_EQ("a.txt\nb.txt\n", ListedByTools("t.tar"));
      EXPECT_EQ(before, Bytes(dir_.Join("t.tar")).substr(0, before.size()));
      DePakResult later = RunDePak(dir_, {"a", "t.tar", "c.txt"});
      EXPECT_EQ(0, later.exitStatus) << later.report;
      EXPECT_EQ("a.txt\nb.txt\nc.txt\n", ListedByTools("t.tar"));
    } else {
      EXPECT_EQ(kDepakInterrupted, ended.exitStatus) << Bytes(dir_.Join("work.txt"));
      EXPECT_EQ(before, Bytes(dir_.Join("t.tar")));
    }
  }
}

}  // namespace
