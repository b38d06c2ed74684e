// Archives made to hurt the one who extracts them, each with the promise that
// extraction keeps against it.
#include <archive.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "depak/result_codes.h"
#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"

namespace {

// A file that cannot be read gives a text of its own, so that a missing file is not taken for an
// empty one and a failed comparison says which it was.
std::string Content(const std::string &path) {
  std::string text;
  return ReadFile(path, &text) ? text : "(missing)";
}

// No temporary of the extraction is left anywhere under root.
void ExpectNoTemporaries(const std::string &root) {
  // The mark is searched for in the whole path and not just at its start, so a temporary in a
  // subfolder is found too.
  for (const auto &item : ReadTree(root))
    EXPECT_EQ(std::string::npos, item.first.find(".depak-")) << item.first;
}

// Every line of a report is one line: no control byte but its own end.
void ExpectOneLineEach(const std::string &report) {
  // Where char is signed, bytes from 0x80 up are negative and would fail the comparison with 0x20,
  // so names with such bytes need the cast. Tabs and carriage returns do count as control bytes
  // here.
  for (char byte : report)
    EXPECT_TRUE(byte == '\n' || (static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7F))
        << "control byte " << static_cast<int>(byte) << " in\n" << report;
}

// One row of the table below. EachPromiseHolds calls make in a fresh folder, extracts, compares
// the result and the lines, and calls promise last.
struct HostileCase {
  const char *what;
  std::function<void(const ScopedTempDir &)> make;  // writes hostile.ar and what the user has
  std::vector<std::string> args;                   // after "x hostile.ar -o out"
  int result;
  std::vector<std::string> lines;                      // the report holds each
  std::function<void(const ScopedTempDir &)> promise;  // what must hold afterwards
};

const HostileCase kHostileCases[] = {
    {"a cpio hard link that carries data onto a file the user keeps",
     [](const ScopedTempDir &dir) {
       // The user's file must be in place before the extraction, so make creates "out" itself.
       // Rows that do not do this leave it to the extraction.
       ASSERT_EQ(0, mkdir(dir.Join("out").c_str(), 0755));
       WriteFile(dir.Join("out/important.txt"), "mine\n");
       // The 7 that both entries share makes them two names of one file, and only the second
       // carries data. Linking second.txt to the important.txt on disk and then writing would put
       // "theirs" into the user's file.
       WriteArchiveFixture(dir.Join("hostile.ar"), ARCHIVE_FORMAT_CPIO_SVR4_NOCRC,
                           {{FixtureEntry::kFile, "important.txt", "", 0644, 1700000000, 7},
                            {FixtureEntry::kFile, "second.txt", "theirs\n", 0644, 1700000000, 7}});
     },
     {},
     kDepakNotOverwritten,
     {"kept existing file: important.txt"},
     [](const ScopedTempDir &dir) {
       EXPECT_EQ("mine\n", Content(dir.Join("out/important.txt")));
       // Keeping the first name must not cost the second its data: second.txt becomes a file of
       // its own.
       EXPECT_EQ("theirs\n", Content(dir.Join("out/second.txt")));
     }},
    {"the same cpio links into a fresh folder share their data",
     [](const ScopedTempDir &dir) {
       WriteArchiveFixture(dir.Join("hostile.ar"), ARCHIVE_FORMAT_CPIO_SVR4_NOCRC,
                           {{FixtureEntry::kFile, "important.txt", "", 0644, 1700000000, 7},
                            {FixtureEntry::kFile, "second.txt", "theirs\n", 0644, 1700000000, 7}});
     },
     {},
     kDepakOk,
     {"extracted: important.txt", "extracted: second.txt"},
     [](const ScopedTempDir &dir) {
       struct stat first, second;
       ASSERT_EQ(0, stat(dir.Join("out/important.txt").c_str(), &first));
       ASSERT_EQ(0, stat(dir.Join("out/second.txt").c_str(), &second));
       // Equal inode numbers show one file with two names, not two copies. The data came with the
       // second entry, so important.txt must have received it through the link.
       EXPECT_EQ(first.st_ino, second.st_ino);
       EXPECT_EQ("theirs\n", Content(dir.Join("out/important.txt")));
     }},
    {"device nodes and a FIFO, whoever extracts",
     [](const ScopedTempDir &dir) {
       // Root may create device nodes, so it is not enough that making them fails for ordinary
       // users. The entries must be refused by kind, and the file after them still extracted.
       WriteTarFixture(dir.Join("hostile.ar"), {{FixtureEntry::kCharDevice, "char", ""},
                                                {FixtureEntry::kBlockDevice, "block", ""},
                                                {FixtureEntry::kFifo, "pipe", ""},
                                                {FixtureEntry::kFile, "after.txt", "after\n"}});
     },
     {},
     kDepakRefusedPath,
     {"refused special file: char", "refused special file: block", "refused special file: pipe",
      "extracted: after.txt"},
     [](const ScopedTempDir &dir) {
       struct stat info;
       // lstat must find nothing at all under these names, so an ordinary file put in place of a
       // device would fail as well.
       for (const char *name : {"out/char", "out/block", "out/pipe"})
         EXPECT_NE(0, lstat(dir.Join(name).c_str(), &info)) << name << " was made";
       EXPECT_EQ("after\n", Content(dir.Join("out/after.txt")));
     }},
    {"names that would forge report lines",
     [](const ScopedTempDir &dir) {
       // Printed raw, the first name would add a line claiming that /etc/passwd was extracted, and
       // the second would return to the line start and wipe the line on a terminal. The report
       // escapes such bytes, and doubles the backslash so that a real one in a name cannot be
       // mistaken for an escape.
       WriteTarFixture(dir.Join("hostile.ar"),
                       {{FixtureEntry::kFile, "a\nextracted: /etc/passwd", "1"},
                        {FixtureEntry::kFile, "b\r\x1b[2Kc\\d\te\x7f", "2"}});
     },
     {},
     kDepakOk,
     {"extracted: a\\nextracted: /etc/passwd", "extracted: b\\r\\x1B[2Kc\\\\d\\te\\x7F"},
     [](const ScopedTempDir &dir) {
       // Names stay as they are on disk.
       EXPECT_EQ("1", Content(dir.Join("out/a\nextracted: /etc/passwd")));
       EXPECT_EQ("2", Content(dir.Join("out/b\r\x1b[2Kc\\d\te\x7f")));
     }},
    {"names that Windows cannot hold are ordinary names here",
     [](const ScopedTempDir &dir) {
       // Windows reserves CON and aux, reads "C:" as a drive, drops a final dot and bars "?", "<",
       // "*" and ">". The names must reach the disk unchanged and without a complaint.
       WriteTarFixture(dir.Join("hostile.ar"), {{FixtureEntry::kFile, "CON", "1"},
                                                {FixtureEntry::kFile, "sub/aux.txt", "2"},
                                                {FixtureEntry::kFile, "C:drive", "3"},
                                                {FixtureEntry::kFile, "dot.", "4"},
                                                {FixtureEntry::kFile, "ask?<star*>", "5"}});
     },
     {},
     kDepakOk,
     {"extracted: CON", "extracted: sub/aux.txt", "extracted: C:drive", "extracted: dot.",
      "extracted: ask?<star*>"},
     [](const ScopedTempDir &dir) {
       EXPECT_EQ("1", Content(dir.Join("out/CON")));
       EXPECT_EQ("2", Content(dir.Join("out/sub/aux.txt")));
       EXPECT_EQ("3", Content(dir.Join("out/C:drive")));
       EXPECT_EQ("4", Content(dir.Join("out/dot.")));
       EXPECT_EQ("5", Content(dir.Join("out/ask?<star*>")));
     }},
    {"a folder entry after its contents, private and old",
     [](const ScopedTempDir &dir) {
       // The file comes first, so both folders must exist before their own entries are read.
       // Making something in a folder changes its modification time, so the stored times hold only
       // if they are set after the contents are in place.
       WriteTarFixture(dir.Join("hostile.ar"),
                       {{FixtureEntry::kFile, "private/deep/secret.txt", "s\n"},
                        {FixtureEntry::kFolder, "private/deep", "", 0750, 1500000000},
                        {FixtureEntry::kFolder, "private", "", 0700, 1600000000}});
     },
     {},
     kDepakOk,
     {"extracted: private"},
     [](const ScopedTempDir &dir) {
       struct stat info;
       ASSERT_EQ(0, stat(dir.Join("out/private").c_str(), &info));
       // The mask drops the bits for the file type and leaves the permissions with the set-id and
       // sticky bits.
       EXPECT_EQ(0700u, info.st_mode & 07777);
       EXPECT_EQ(1600000000, info.st_mtime);
       ASSERT_EQ(0, stat(dir.Join("out/private/deep").c_str(), &info));
       EXPECT_EQ(0750u, info.st_mode & 07777);
       EXPECT_EQ(1500000000, info.st_mtime);
     }},
    {"an appended copy of a file: the last one wins, nothing is kept",
     [](const ScopedTempDir &dir) {
       // The file in the way of the second entry came from this same archive, so it is replaced
       // without -y and the result stays kDepakOk.
       WriteTarFixture(dir.Join("hostile.ar"), {{FixtureEntry::kFile, "a.txt", "old\n"},
                                                {FixtureEntry::kFile, "a.txt", "new\n"}});
     },
     {},
     kDepakOk,
     {"extracted: a.txt"},
     [](const ScopedTempDir &dir) { EXPECT_EQ("new\n", Content(dir.Join("out/a.txt"))); }},
    {"a file the user has, and an appended copy of it: both kept",
     [](const ScopedTempDir &dir) {
       // Here the file in the way is the user's. The second copy must not take it for something
       // this run wrote, so both copies are turned away.
       ASSERT_EQ(0, mkdir(dir.Join("out").c_str(), 0755));
       WriteFile(dir.Join("out/a.txt"), "mine\n");
       WriteTarFixture(dir.Join("hostile.ar"), {{FixtureEntry::kFile, "a.txt", "old\n"},
                                                {FixtureEntry::kFile, "a.txt", "new\n"}});
     },
     {},
     kDepakNotOverwritten,
     {"kept existing file: a.txt"},
     [](const ScopedTempDir &dir) { EXPECT_EQ("mine\n", Content(dir.Join("out/a.txt"))); }},
    {"a link planted to a file outside, then data and links through it",
     [](const ScopedTempDir &dir) {
       WriteFile(dir.Join("victim.txt"), "victim\n");
       // Seen from "out", "../victim.txt" is the file written just above. The length 20 keeps what
       // follows the zero byte: 7 for "planted", 1 for the zero, 11 for "overwritten" and 1 for
       // the line end. Without it the string would stop after "planted".
       WriteTarFixture(dir.Join("hostile.ar"),
                       {{FixtureEntry::kSymlink, "planted", "../victim.txt"},
                        {FixtureEntry::kHardlink, "hard", std::string("planted\0overwritten\n", 20)},
                        {FixtureEntry::kHardlink, "hard2", "planted"},
                        {FixtureEntry::kFile, "planted", "file\n"}});
     },
     {},
     kDepakRefusedPath,
     {"refused hard link to outside: hard", "refused hard link to outside: hard2",
      "extracted: planted"},
     [](const ScopedTempDir &dir) {
       EXPECT_EQ("victim\n", Content(dir.Join("victim.txt")));
       EXPECT_FALSE(FileExists(dir.Join("out/hard")));
       // The archive's own later file replaced its own link, not what it led to.
       struct stat info;
       // stat would follow a link that was still there and report the regular file behind it;
       // lstat looks at the name itself.
       ASSERT_EQ(0, lstat(dir.Join("out/planted").c_str(), &info));
       EXPECT_TRUE(S_ISREG(info.st_mode));
       EXPECT_EQ("file\n", Content(dir.Join("out/planted")));
     }},
};

TEST(HostileArchiveTest, EachPromiseHolds) {
  for (const HostileCase &row : kHostileCases) {
    SCOPED_TRACE(row.what);
    ScopedTempDir dir;
    // A failed ASSERT inside make leaves only that lambda, so this check is needed to stop the
    // test before it runs on a half-made case.
    ASSERT_NO_FATAL_FAILURE(row.make(dir));
    std::vector<std::string> args = {"x", "hostile.ar", "-o", "out"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    DePakResult result = RunDePak(dir, args);
    EXPECT_EQ(row.result, result.exitStatus) << result.report;
    for (const std::string &line : row.lines)
      EXPECT_TRUE(HasLine(result.report, line)) << line << "\n" << result.report;
    ExpectOneLineEach(result.report);
    // Searches the whole test folder and not just "out", so a temporary left beside the
    // destination is found too.
    ExpectNoTemporaries(dir.path());
    row.promise(dir);
    // Listing prints the same names by another command, so its report must keep to the same rule.
    // Its result is not checked.
    ExpectOneLineEach(RunDePak(dir, {"l", "hostile.ar"}).report);
  }
}

// A name longer than the system's limit on a path, under a folder that the
// user already has; the extraction's checks must see what is there.
class LongPathTest : public testing::Test {
 protected:
  // Builds the deep folder one level at a time through descriptors, since the system takes no
  // single path longer than PATH_MAX. Each part has 200 bytes, below the usual limit of 255 for
  // one name.
  void SetUp() override {
    std::string folder = "out";
    ASSERT_EQ(0, mkdir(dir_.Join(folder).c_str(), 0755));
    int fd = open(dir_.Join(folder).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_LE(0, fd);
    const std::string part(200, 'p');
    // With a PATH_MAX of 4096 the loop runs until name_ has at least 4296 bytes. Each round adds
    // 201, so it stops after 22 rounds with 4422.
    while (name_.size() < PATH_MAX + 200) {
      ASSERT_EQ(0, mkdirat(fd, part.c_str(), 0755));
      int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY);
      // The parent is closed as soon as the child has been opened, so just one folder is held at a
      // time.
      close(fd);
      ASSERT_LE(0, next);
      fd = next;
      name_ += part + "/";
    }
    int file = openat(fd, "deep.txt", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(5, write(file, "mine\n", 5));
    close(file);
    // A link deep down that leads out of the destination.
    ASSERT_EQ(0, symlinkat("/tmp", fd, "escape"));
    // Kept open for the whole test, because DeepContent can reach the folder only through this
    // descriptor.
    deepFolder_ = fd;
    WriteTarFixture(dir_.Join("deep.tar"),
                    {{FixtureEntry::kFile, name_ + "deep.txt", "theirs\n"},
                     {FixtureEntry::kFile, name_ + "escape/planted.txt", "planted\n"}});
  }
  // If SetUp stopped early this is still -1, and close then merely returns an error.
  void TearDown() override { close(deepFolder_); }

  // Opens the file by name on each call, so it sees a new file put in place of the old one. The
  // buffer starts as zeros and at most 15 bytes are read, so the text is always ended.
  std::string DeepContent() {
    char text[16] = {};
    int file = openat(deepFolder_, "deep.txt", O_RDONLY);
    EXPECT_LE(0, file);
    EXPECT_LT(0, read(file, text, sizeof text - 1));
    close(file);
    return text;
  }

  ScopedTempDir dir_;
  // The folders below "out", each followed by a slash, so that a file name can be added directly.
  std::string name_;
  int deepFolder_ = -1;
};

TEST_F(LongPathTest, AnExistingDeepFileIsKeptAndADeepLinkIsRefused) {
  DePakResult kept = RunDePak(dir_, {"x", "deep.tar", "-o", "out", "-n"});
  // One file is kept and one path refused in the same run, and the result is the one for the
  // refusal.
  EXPECT_EQ(kDepakRefusedPath, kept.exitStatus) << kept.report;
  EXPECT_TRUE(HasLine(kept.report, "kept existing file: " + name_ + "deep.txt")) << kept.report;
  EXPECT_TRUE(HasLine(kept.report, "refused path through a symbolic link: " + name_ +
                                       "escape/planted.txt"))
      << kept.report;
  EXPECT_EQ("mine\n", DeepContent());
  EXPECT_NE(0, access("/tmp/planted.txt", F_OK));

  // Only deep.txt is named, so the entry that goes through the link takes no part and the result
  // can be kDepakOk.
  DePakResult replaced = RunDePak(dir_, {"x", "deep.tar", "-o", "out", "-y", name_ + "deep.txt"});
  EXPECT_EQ(kDepakOk, replaced.exitStatus) << replaced.report;
  EXPECT_EQ("theirs\n", DeepContent());
}

}  // namespace
