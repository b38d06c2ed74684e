// Our own 7z writer, read back by 7z, by bsdtar and by our own engine: UTF-8
// names (with characters outside the BMP), empty files and folders, a
// symbolic link, a mode, a time, a file over several LZMA2 blocks and many
// small files, at each kind of level and with one thread or several; the
// header packed (an encoded header) where that makes it smaller, kept plain
// where not, and both through updates.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <zlib.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/depak/archive_fixtures.h"
#include "tests/depak/depak_runner.h"

namespace {

const long kOldTime = 1000000000;  // 2001-09-09

// The first byte of the header that the signature header of the 7z at path
// points to (kHeader, or kEncodedHeader for a packed one), or -1.
const int kPlainHeader = 0x01;
const int kEncodedHeader = 0x17;
int NextHeaderKind(const std::string &path) {
  std::string bytes;
  if (!ReadFile(path, &bytes) || bytes.size() < 32) return -1;
  uint64_t offset = 0;
  for (int i = 7; i >= 0; --i) offset = offset << 8 | static_cast<uint8_t>(bytes[12 + i]);
  if (offset >= bytes.size() - 32) return -1;
  return static_cast<uint8_t>(bytes[32 + offset]);
}

// The lines of 7z l -slt's listing that describe the entry at path.
std::string ListedFields(const std::string &listing, const std::string &path) {
  size_t start = listing.find("\nPath = " + path + "\n");
  if (start == std::string::npos) return "(not listed)";
  size_t end = listing.find("\n\n", start + 1);
  return listing.substr(start + 1, end == std::string::npos ? std::string::npos : end - start);
}

// The number after "Headers Size = " in 7z l -slt's listing: the header as
// stored, packed or not.
long ListedHeaderSize(const std::string &listing) {
  size_t at = listing.find("\nHeaders Size = ");
  return at == std::string::npos ? -1 : atol(listing.c_str() + at + 16);
}

std::string CrcText(const std::string &data) {
  char text[9];
  snprintf(text, sizeof text, "%08lX",
           crc32(0, reinterpret_cast<const Bytef *>(data.data()), static_cast<uInt>(data.size())));
  return text;
}

class SevenZipWriterTest : public testing::Test {
 protected:
  void SetUp() override {
    tree_ = {
        {"docs/", ""},
        {"docs/readme.txt", "read me\n"},
        {"empty folder/", ""},
        {"empty.dat", ""},
        {"\xE6\x97\xA5\xE6\x9C\xAC/", ""},
        {"\xE6\x97\xA5\xE6\x9C\xAC/\xE5\x90\x8D\xE5\x89\x8D.txt", "\xC3\xBC\n"},
        {"emoji \xF0\x9F\x98\x80.txt", "smile\n"},
        // Over a block at level 1 (1 MB blocks) with several threads.
        {"large.bin", MixedBytes(3 * 1024 * 1024 + 99, 17)},
    };
    for (int i = 0; i < 300; ++i)
      tree_["many/f" + std::to_string(i) + ".c"] = "int f" + std::to_string(i) + ";\n";
    tree_["many/"] = "";
    ASSERT_EQ(0, mkdir(dir_.Join("tree").c_str(), 0755));
    MakeTree(dir_.Join("tree"), tree_);
    ASSERT_EQ(0, symlink("docs/readme.txt", dir_.Join("tree/link").c_str()));
    ASSERT_EQ(0, chmod(dir_.Join("tree/docs/readme.txt").c_str(), 0640));
    struct utimbuf times = {kOldTime, kOldTime};
    ASSERT_EQ(0, utime(dir_.Join("tree/docs/readme.txt").c_str(), &times));
  }

  // archive is read whole by 7z, bsdtar and our own engine, each of which
  // lists exactly names (a folder's without its last "/").
  void ExpectReadByAll(const std::string &archive, const std::set<std::string> &names) {
    RunTool(dir_, {"/usr/bin/7z", "t", archive});
    EXPECT_EQ(0, RunDePak(dir_, {"t", archive}).exitStatus);
    std::set<std::string> by7z;
    std::istringstream slt(RunTool(dir_, {"/usr/bin/7z", "l", "-slt", archive}).standardOutput);
    bool entries = false;  // past the archive's own fields
    for (std::string line; std::getline(slt, line);) {
      entries = entries || line == "----------";
      if (entries && line.compare(0, 7, "Path = ") == 0) by7z.insert(line.substr(7));
    }
    EXPECT_EQ(names, by7z);
    EXPECT_EQ(names, Names(RunTool(dir_, {"/usr/bin/bsdtar", "-tf", archive}).standardOutput));
    // A listing of thousands of entries would not fit in the report.
    std::string folder = "byus-" + archive;
    ASSERT_EQ(0, mkdir(dir_.Join(folder).c_str(), 0755));
    DePakResult extracted = RunDePak(dir_, {"x", "-o", folder, archive});
    EXPECT_EQ(0, extracted.exitStatus) << extracted.report;
    EXPECT_EQ(names, NamesOf(ReadTree(dir_.Join(folder))));
    RunTool(dir_, {"/bin/rm", "-rf", folder});
  }

  // The names that listing has one a line, folders' without their last "/".
  static std::set<std::string> Names(const std::string &listing) {
    std::set<std::string> names;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
      if (line.size() > 1 && line.back() == '/') line.pop_back();
      names.insert(line);
    }
    return names;
  }

  // The names of tree, as ExpectReadByAll takes them.
  static std::set<std::string> NamesOf(const FileTree &tree) {
    std::set<std::string> names;
    for (const auto &entry : tree) {
      std::string name = entry.first;
      if (name.back() == '/') name.pop_back();
      names.insert(name);
    }
    return names;
  }

  // The tree that a reader extracted into folder, its link checked as a link.
  void ExpectTreeIn(const std::string &folder) {
    FileTree expected = UnderFolder("tree", tree_);
    expected["tree/link"] = tree_["docs/readme.txt"];  // read through the link
    EXPECT_EQ(expected, ReadTree(dir_.Join(folder)));
    char target[64] = {};
    ASSERT_GT(readlink(dir_.Join(folder + "/tree/link").c_str(), target, sizeof target - 1), 0)
        << "no link in " << folder;
    EXPECT_STREQ("docs/readme.txt", target);
    struct stat info;
    ASSERT_EQ(0, stat(dir_.Join(folder + "/tree/docs/readme.txt").c_str(), &info));
    EXPECT_EQ(0640u, info.st_mode & 07777) << folder;
    EXPECT_EQ(kOldTime, info.st_mtime) << folder;
  }

  ScopedTempDir dir_;
  FileTree tree_;
};

TEST_F(SevenZipWriterTest, EveryLevelAndThreadCountIsReadBy7zBsdtarAndUs) {
  const struct {
    std::vector<std::string> switches;
    const char *method;
  } cases[] = {
      // The default level's 32 MB dictionary shrinks to the data (3.2 MB: 4 MB).
      {{"-mt1"}, "LZMA2:22"},
      {{"-mt4"}, "LZMA2:22"},
      {{"-mt1", "-m1"}, "LZMA2:18"},
      {{"-mt4", "-m1"}, "LZMA2:18"},
      {{"-mt4", "-m3"}, "LZMA2:22"},
      {{"-mt2", "-m9"}, "LZMA2:22"},
      {{"-mt4", "-m0"}, "Copy"},
  };
  for (const auto &c : cases) {
    std::string label;
    for (const std::string &one : c.switches) label += one;
    SCOPED_TRACE(label);
    std::string archive = "ours" + label + ".7z";
    std::vector<std::string> args = {"a"};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    args.insert(args.end(), {archive, "tree"});
    DePakResult made = RunDePak(dir_, args);
    ASSERT_EQ(0, made.exitStatus) << made.report;
    RunTool(dir_, {"/usr/bin/7z", "t", archive});
    EXPECT_EQ(kEncodedHeader, NextHeaderKind(dir_.Join(archive)));
    std::string listing = RunTool(dir_, {"/usr/bin/7z", "l", "-slt", archive}).standardOutput;
    EXPECT_NE(std::string::npos, listing.find("Method = " + std::string(c.method))) << listing;
    std::string readme = ListedFields(listing, "tree/docs/readme.txt");
    EXPECT_TRUE(HasLine(readme, "Size = 8")) << readme;
    EXPECT_TRUE(HasLine(readme, "Attributes = A -rw-r-----")) << readme;
    EXPECT_TRUE(HasLine(readme, "CRC = " + CrcText(tree_["docs/readme.txt"]))) << readme;
    std::string link = ListedFields(listing, "tree/link");
    EXPECT_TRUE(HasLine(link, "Attributes = A lrwxrwxrwx")) << link;
    EXPECT_TRUE(HasLine(link, "Size = 15")) << link;
    EXPECT_TRUE(HasLine(ListedFields(listing, "tree/empty folder"), "Attributes = D drwxr-xr-x"));
    EXPECT_TRUE(HasLine(ListedFields(listing, "tree/empty.dat"), "Size = 0"));
    ExtractedByTool(dir_, {"/usr/bin/7z", "x", "-oby7z", archive}, "by7z");
    ExpectTreeIn("by7z");
    ExtractedByTool(dir_, {"/usr/bin/bsdtar", "-xf", archive, "-C", "bybsdtar"}, "bybsdtar");
    ExpectTreeIn("bybsdtar");
    EXPECT_EQ(0, RunDePak(dir_, {"t", archive}).exitStatus);
    ASSERT_EQ(0, mkdir(dir_.Join("byus").c_str(), 0755));
    DePakResult extracted = RunDePak(dir_, {"x", "-o", "byus", archive});
    EXPECT_EQ(0, extracted.exitStatus) << extracted.report;
    ExpectTreeIn("byus");
    RunTool(dir_, {"/bin/rm", "-rf", "by7z", "bybsdtar", "byus"});
  }
}

// An archive of empty entries alone has no folder of data; one of no
// entries (all deleted) is a bare signature header.
TEST_F(SevenZipWriterTest, ArchivesWithoutDataAreRead) {
  ASSERT_EQ(0, RunDePak(dir_, {"a", "empty.7z", "'tree/empty folder'", "tree/empty.dat"}).exitStatus);
  RunTool(dir_, {"/usr/bin/7z", "t", "empty.7z"});
  EXPECT_EQ(FileTree({{"tree/", ""}, {"tree/empty folder/", ""}, {"tree/empty.dat", ""}}),
            ExtractedByTool(dir_, {"/usr/bin/bsdtar", "-xf", "empty.7z", "-C", "out"}, "out"));
  DePakResult deleted = RunDePak(dir_, {"d", "empty.7z", "'tree/empty folder'", "tree/empty.dat"});
  ASSERT_EQ(0, deleted.exitStatus) << deleted.report;
  RunTool(dir_, {"/usr/bin/7z", "t", "empty.7z"});
  EXPECT_EQ(FileTree(), ExtractedByTool(dir_, {"/usr/bin/bsdtar", "-xf", "empty.7z", "-C", "none"},
                                        "none"));
}

// A header larger than the packer's dictionary (4,000 names of 130
// characters, over 1 MB in UTF-16) packs to a fraction; the header of one
// file, which packing would make larger, stays as it is.
TEST_F(SevenZipWriterTest, TheHeaderIsPackedWhereThatMakesItSmaller) {
  FileTree many;
  size_t nameBytes = 0;
  for (int i = 0; i < 4000; ++i) {
    std::string name = "names/" + std::string(120, 'a' + i % 26) + "-" + std::to_string(i);
    many[name] = i % 2 ? "data " + std::to_string(i) : "";
    nameBytes += 2 * ("many/" + name).size();
  }
  many["names/"] = "";
  ASSERT_EQ(0, mkdir(dir_.Join("many").c_str(), 0755));
  MakeTree(dir_.Join("many"), many);
  WriteFile(dir_.Join("one.txt"), "one\n");
  const struct {
    const char *archive;
    const char *input;
    int header;
    std::set<std::string> names;
  } cases[] = {
      {"many.7z", "many", kEncodedHeader, NamesOf(UnderFolder("many", many))},
      {"one.7z", "one.txt", kPlainHeader, {"one.txt"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.archive);
    DePakResult made = RunDePak(dir_, {"a", c.archive, c.input});
    ASSERT_EQ(0, made.exitStatus) << made.report;
    EXPECT_EQ(c.header, NextHeaderKind(dir_.Join(c.archive)));
    ExpectReadByAll(c.archive, c.names);
  }
  long stored = ListedHeaderSize(
      RunTool(dir_, {"/usr/bin/7z", "l", "-slt", "many.7z"}).standardOutput);
  EXPECT_GT(stored, 0);
  EXPECT_LT(stored, static_cast<long>(nameBytes / 10));
}

// An add to and a delete from an archive with a packed header read it and
// write it packed again, the data of the entries kept whole; a delete down to
// one entry leaves a plain header.
TEST_F(SevenZipWriterTest, UpdatesReadAndWritePackedHeaders) {
  ASSERT_EQ(0, RunDePak(dir_, {"a", "up.7z", "tree"}).exitStatus);
  FileTree expected = UnderFolder("tree", tree_);
  expected["tree/link"] = tree_["docs/readme.txt"];  // 7z extracts the link as a link
  WriteFile(dir_.Join("tree/new.txt"), "new\n");
  DePakResult added = RunDePak(dir_, {"a", "up.7z", "tree/new.txt"});
  ASSERT_EQ(0, added.exitStatus) << added.report;
  expected["tree/new.txt"] = "new\n";
  EXPECT_EQ(kEncodedHeader, NextHeaderKind(dir_.Join("up.7z")));
  ExpectReadByAll("up.7z", NamesOf(expected));

  DePakResult deleted = RunDePak(dir_, {"d", "up.7z", "'tree/many/f1*'"});
  ASSERT_EQ(0, deleted.exitStatus) << deleted.report;
  for (int i = 0; i < 300; ++i)
    if (std::to_string(i)[0] == '1') expected.erase("tree/many/f" + std::to_string(i) + ".c");
  EXPECT_EQ(kEncodedHeader, NextHeaderKind(dir_.Join("up.7z")));
  ExpectReadByAll("up.7z", NamesOf(expected));
  EXPECT_EQ(expected, ExtractedByTool(dir_, {"/usr/bin/7z", "x", "-oby7z", "up.7z"}, "by7z"));

  deleted = RunDePak(dir_, {"d", "up.7z", "'tree/*'", "-x", "tree/new.txt"});
  ASSERT_EQ(0, deleted.exitStatus) << deleted.report;
  EXPECT_EQ(kPlainHeader, NextHeaderKind(dir_.Join("up.7z")));
  ExpectReadByAll("up.7z", {"tree", "tree/new.txt"});
}

}  // namespace
