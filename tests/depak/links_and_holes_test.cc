// What a tree's files share on the disk goes into a tar as such: the names of
// one file as hard links, a file's holes as a sparse entry; other readers see
// them so, and our extraction makes them again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "depak/result_codes.h"
#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"

namespace {

// Packs files that share or save disk space, then checks the archive twice: as Python's tarfile
// lists it, and as x extracts it again. Hard links are recognised by equal inode numbers, holes by
// the blocks a file takes on the disk. Zip and 7z go through the same steps as the counterexample,
// where the content must match but links are not kept. SetUp gives each test a tree with three
// names for one file; the test for holes makes its own file beside it.
const char kPython[] = "/usr/bin/python3";
// Each member as Python's tarfile reads it: name, kind, link target, size.
const char kTarMembers[] =
    "import sys, tarfile\n"
    "with tarfile.open(sys.argv[1]) as t:\n"
    "    for m in t.getmembers():\n"
    "        if m.isdir(): continue\n"
    "        kind = 'link' if m.islnk() else 'sparse' if m.issparse() else 'file'\n"
    "        print(m.name, kind, m.linkname or '-', m.size)\n";

// A failed stat is reported but does not stop the test: the caller gets a zeroed struct, with
// inode, size and blocks all 0.
struct stat StatusOf(const std::string &path) {
  struct stat info = {};
  EXPECT_EQ(0, stat(path.c_str(), &info)) << path;
  return info;
}

class LinksAndHolesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, mkdir(dir_.Join("tree").c_str(), 0755));
    ASSERT_EQ(0, mkdir(dir_.Join("tree/sub").c_str(), 0755));
    WriteFile(dir_.Join("tree/one"), data_);
    ASSERT_EQ(0, link(dir_.Join("tree/one").c_str(), dir_.Join("tree/two").c_str()));
    ASSERT_EQ(0, link(dir_.Join("tree/one").c_str(), dir_.Join("tree/sub/three").c_str()));
  }

  // Gives the output alone, without the exit status, so a script that fails shows up as missing
  // member lines.
  std::string Members(const std::string &archive) {
    return RunTool(dir_, {kPython, "-c", kTarMembers, archive}).standardOutput;
  }

  const std::string data_ = MixedBytes(70000, 9);
  ScopedTempDir dir_;
};

TEST_F(LinksAndHolesTest, TheNamesOfOneFileAreHardLinksInATarAndCopiesElsewhere) {
  for (const char *archive : {"t.tar", "t.tar.gz", "t.tar.xz", "t.zip", "t.7z"}) {
    SCOPED_TRACE(archive);
    bool tar = std::string(archive).find(".tar") != std::string::npos;
    DePakResult made = RunDePak(dir_, {"a", archive, "tree"});
    ASSERT_EQ(kDepakOk, made.exitStatus) << made.report;
    if (tar) {
      // The walk's order decides which name carries the data; the others link to it.
      std::string members = Members(archive);
      // The first and the last match are the same when just one member carries the data. They are
      // also equal when there is none, as both are npos, so the next check is needed too.
      EXPECT_EQ(members.find(" file - 70000\n"), members.rfind(" file - 70000\n")) << members;
      EXPECT_NE(std::string::npos, members.find(" file - 70000\n")) << members;
      size_t links = 0;
      // The step past each match keeps find from returning the same one forever. Three names less
      // the one with the data leave 2 links.
      for (size_t at = 0; (at = members.find(" link tree/", at)) != std::string::npos; ++at)
        ++links;
      EXPECT_EQ(2u, links) << members;
    }
    std::string out = std::string("out-") + archive;
    DePakResult extracted = RunDePak(dir_, {"x", archive, "-o", out});
    ASSERT_EQ(kDepakOk, extracted.exitStatus) << extracted.report;
    std::vector<ino_t> files;
    for (const char *name : {"/tree/one", "/tree/two", "/tree/sub/three"}) {
      std::string content;
      ASSERT_TRUE(ReadFile(dir_.Join(out + name), &content)) << name;
      // Compared inside EXPECT_TRUE so that a failure does not print 70000 bytes.
      EXPECT_TRUE(content == data_) << name;
      files.push_back(StatusOf(dir_.Join(out + name)).st_ino);
    }
    // Made again as links from a tar; zip and 7z carry each name's data.
    EXPECT_EQ(tar, files[0] == files[1] && files[1] == files[2]);
  }
}

TEST_F(LinksAndHolesTest, DeletingTheNameThatCarriesTheDataKeepsItForTheLinks) {
  for (const char *archive : {"t.tar", "t.tar.gz"}) {
    SCOPED_TRACE(archive);
    ASSERT_EQ(kDepakOk, RunDePak(dir_, {"a", archive, "tree"}).exitStatus);
    std::string members = Members(archive);
    size_t end = members.find(" file - ");
    ASSERT_NE(std::string::npos, end) << members;
    // The line's start is one past the newline before the match. On the first line rfind gives
    // npos, and npos + 1 wraps to 0, the start of the text. From "tree/one file - 70000" the cut
    // at the first blank then leaves "tree/one".
    std::string carrier = members.substr(members.rfind('\n', end) + 1);
    carrier = carrier.substr(0, carrier.find(' '));
    DePakResult deleted = RunDePak(dir_, {"d", archive, carrier});
    ASSERT_EQ(kDepakOk, deleted.exitStatus) << deleted.report;
    std::string out = std::string("out-") + archive;
    DePakResult extracted = RunDePak(dir_, {"x", archive, "-o", out});
    ASSERT_EQ(kDepakOk, extracted.exitStatus) << extracted.report;
    FileTree left = ReadTree(dir_.Join(out));
    size_t files = 0;
    for (const auto &item : left)
      if (item.first.back() != '/') {
        ++files;
        EXPECT_TRUE(item.second == data_) << item.first;
      }
    // Of three names two remain, and both must hold the full data although they were stored as
    // links to the deleted entry.
    EXPECT_EQ(2u, files) << Members(archive);
    EXPECT_EQ(0u, left.count(carrier));
    ASSERT_EQ(0, unlink(dir_.Join(archive).c_str()));
  }
}

// 16 MiB with 8 KB of data, at the start and half way: a disk image's shape.
std::string MakeSparseFile(const std::string &path) {
  // The expected content, with zeros where the file has holes, since holes read back as zeros.
  // Both replacements keep the length at 16777216.
  std::string content(16u << 20, '\0');
  const std::string data = MixedBytes(4096, 5);
  content.replace(0, data.size(), data);
  content.replace(8u << 20, data.size(), data);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(4096, pwrite(fd, data.data(), data.size(), 0));
  // Writing at 8388608 skips everything after the first 4096 bytes, which leaves a hole on file
  // systems that support them.
  EXPECT_EQ(4096, pwrite(fd, data.data(), data.size(), 8u << 20));
  // The last write ends at 8392704; extending the file to 16777216 makes the rest a hole as well.
  EXPECT_EQ(0, ftruncate(fd, static_cast<off_t>(content.size())));
  close(fd);
  return content;
}

// What the file takes on the disk.
off_t AllocatedBytes(const std::string &path) { return StatusOf(path).st_blocks * 512; }

TEST_F(LinksAndHolesTest, AFileWithHolesIsASparseEntryInATarAndExtractsWithItsHoles) {
  const std::string content = MakeSparseFile(dir_.Join("image.bin"));
  // Without this, a file system that fills holes in would make the later check of the extracted
  // file's blocks fail for the wrong reason.
  ASSERT_LT(AllocatedBytes(dir_.Join("image.bin")), 1 << 20) << "no holes here to start from";
  for (const char *archive : {"s.tar", "s.tar.gz", "s.zip"}) {
    SCOPED_TRACE(archive);
    bool tar = std::string(archive).find(".tar") != std::string::npos;
    DePakResult made = RunDePak(dir_, {"a", archive, "image.bin"});
    ASSERT_EQ(kDepakOk, made.exitStatus) << made.report;
    if (tar) {
      // Zeros stored in full would take a plain tar to over 16 MiB. Gzip would shrink them anyway,
      // so for s.tar.gz it is the member's kind, checked next, that tells.
      EXPECT_LT(StatusOf(dir_.Join(archive)).st_size, 1 << 20);
      EXPECT_EQ("image.bin sparse - 16777216\n", Members(archive));
      // GNU tar reads the same bytes back.
      std::string gnu = std::string("gnu-") + archive;
      ASSERT_EQ(0, mkdir(dir_.Join(gnu).c_str(), 0755));
      // The exit status is not looked at; if tar fails, reading image.bin below does.
      RunTool(dir_, {"/usr/bin/tar", "-xf", archive, "-C", gnu});
      std::string theirs;
      ASSERT_TRUE(ReadFile(dir_.Join(gnu + "/image.bin"), &theirs));
      EXPECT_TRUE(theirs == content);
    }
    std::string out = std::string("out-") + archive;
    DePakResult extracted = RunDePak(dir_, {"x", archive, "-o", out});
    ASSERT_EQ(kDepakOk, extracted.exitStatus) << extracted.report;
    std::string ours;
    ASSERT_TRUE(ReadFile(dir_.Join(out + "/image.bin"), &ours));
    EXPECT_TRUE(ours == content);
    if (tar) {
      EXPECT_LT(AllocatedBytes(dir_.Join(out + "/image.bin")), 1 << 20);
    }
  }
  // A rewrite keeps the holes.
  WriteFile(dir_.Join("more.txt"), "more\n");
  // Uses the s.tar.gz left by the loop. The archive now has a second member, so the sparse line is
  // searched for instead of being compared with the whole output.
  ASSERT_EQ(kDepakOk, RunDePak(dir_, {"a", "s.tar.gz", "more.txt"}).exitStatus);
  EXPECT_NE(std::string::npos, Members("s.tar.gz").find("image.bin sparse - 16777216\n"));
}

}  // namespace
