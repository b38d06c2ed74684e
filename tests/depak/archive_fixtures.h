// Files and archives that the archive tests start from and compare with.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// Relative path to content; a path ending in "/" is a folder.
using FileTree = std::map<std::string, std::string>;

// A small tree with nested folders, an empty folder, an empty file, a file
// of several blocks and a name with a blank.
FileTree SampleTree();

void MakeTree(const std::string &root, const FileTree &tree);
// The sample tree and a large.bin of size bytes, made in folder "tree" of dir;
// returns the tree (without the folder's name).
FileTree MakeSampleTreeWithLargeFile(const std::string &dir, size_t size);
// tree as it is under folder: "folder/" and each name after "folder/".
FileTree UnderFolder(const std::string &folder, const FileTree &tree);
// The files and folders under root, as MakeTree takes them.
FileTree ReadTree(const std::string &root);

struct FixtureEntry {
  enum Kind { kFile, kFolder, kSymlink, kHardlink, kCharDevice, kBlockDevice, kFifo };
  Kind kind;
  std::string name;
  std::string contentOrTarget;  // a hard link's data follows its target after a NUL
  int mode = -1;                // -1: 0644 for files, 0755 for folders
  long mtime = 1700000000;
  int inode = 0;  // non-zero: entries with the same number are links of one file
};

// An archive holding exactly entries, written with libarchive, for entries
// that our own writer would never make: pax tar, or another of libarchive's
// ARCHIVE_FORMAT_* values.
void WriteTarFixture(const std::string &path, const std::vector<FixtureEntry> &entries);
void WriteArchiveFixture(const std::string &path, int format,
                         const std::vector<FixtureEntry> &entries);

// Deterministic bytes that deflate can shrink a little but not to nothing.
std::string MixedBytes(size_t size, unsigned seed);

// A test name for an archive suffix parameter: ".tar.gz" gives "_tar_gz".
std::string SuffixTestName(const testing::TestParamInfo<const char *> &suffix);
