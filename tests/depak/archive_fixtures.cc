/*
 * Builds folder trees and archives for tests and reads trees back for comparison. A tree is a
 * sorted map from path to content, so what MakeTree put on disk and what ReadTree collects can be
 * compared with ==. Archives go straight through libarchive's writer, a header and any data per
 * entry, with SetKind choosing what each kind stores. A failed ASSERT leaves only the function it
 * stands in, so callers go on.
 */
#include "tests/depak/archive_fixtures.h"

#include <archive.h>
#include <archive_entry.h>
#include <ctype.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/temp_dir.h"

FileTree SampleTree() {
  return {
      {"docs/", ""},
      {"docs/readme.txt", "read me\n"},
      {"docs/deep/", ""},
      {"docs/deep/notes.md", "# notes\n"},
      {"empty/", ""},
      {"empty.dat", ""},
      {"big.bin", MixedBytes(300 * 1024, 7)},
      {"with blank.txt", "blank\n"},
  };
}

FileTree MakeSampleTreeWithLargeFile(const std::string &dir, size_t size) {
  FileTree tree = SampleTree();
  tree["large.bin"] = MixedBytes(size, 11);
  EXPECT_EQ(0, mkdir((dir + "/tree").c_str(), 0755));
  MakeTree(dir + "/tree", tree);
  return tree;
}

FileTree UnderFolder(const std::string &folder, const FileTree &tree) {
  FileTree under = {{folder + "/", ""}};
  for (const auto &item : tree) under[folder + "/" + item.first] = item.second;
  return under;
}

void MakeTree(const std::string &root, const FileTree &tree) {
  // The map's byte order puts "docs/" before "docs/readme.txt", so a folder listed in the tree
  // exists before anything inside it is made.
  for (const auto &item : tree) {
    std::string path = root + "/" + item.first;
    if (item.first.back() == '/') {
      ASSERT_EQ(0, mkdir(path.c_str(), 0755)) << path;
    } else {
      WriteFile(path, item.second);
    }
  }
}

namespace {

// Adds what is below prefix to tree; prefix is empty for the root, else ends in "/". The result
// goes through a pointer because ASSERT_NE needs a function returning void.
void ReadFolder(const std::string &root, const std::string &prefix, FileTree *tree) {
  DIR *folder = opendir((root + "/" + prefix).c_str());
  ASSERT_NE(nullptr, folder) << root << "/" << prefix;
  while (struct dirent *item = readdir(folder)) {
    std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    std::string relative = prefix + name;
    struct stat info;
    // lstat describes a link itself, so a link to a folder is not entered.
    lstat((root + "/" + relative).c_str(), &info);
    if (S_ISDIR(info.st_mode)) {
      (*tree)[relative + "/"] = "";
      ReadFolder(root, relative + "/", tree);
    } else if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) {
      ReadFile(root + "/" + relative, &(*tree)[relative]);
    } else {
      (*tree)[relative] = "";  // never opened: a FIFO would wait for a writer
    }
  }
  closedir(folder);
}

}  // namespace

FileTree ReadTree(const std::string &root) {
  FileTree tree;
  ReadFolder(root, "", &tree);
  return tree;
}

void WriteTarFixture(const std::string &path, const std::vector<FixtureEntry> &entries) {
  WriteArchiveFixture(path, ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, entries);
}

namespace {

void SetKind(archive_entry *entry, const FixtureEntry &fixture, std::string *data) {
  switch (fixture.kind) {
    case FixtureEntry::kFile:
      archive_entry_set_filetype(entry, AE_IFREG);
      *data = fixture.contentOrTarget;
      break;
    case FixtureEntry::kFolder:
      archive_entry_set_filetype(entry, AE_IFDIR);
      break;
    case FixtureEntry::kSymlink:
      archive_entry_set_filetype(entry, AE_IFLNK);
      archive_entry_copy_symlink(entry, fixture.contentOrTarget.c_str());
      break;
    case FixtureEntry::kHardlink: {
      archive_entry_set_filetype(entry, AE_IFREG);
      // For "a.txt", NUL, "new" the target is a.txt and the data is new. Without a NUL, end is
      // npos and the whole string is the target, with no data.
      size_t end = fixture.contentOrTarget.find('\0');
      archive_entry_copy_hardlink(entry, fixture.contentOrTarget.substr(0, end).c_str());
      if (end != std::string::npos) *data = fixture.contentOrTarget.substr(end + 1);
      break;
    }
    case FixtureEntry::kCharDevice:
    case FixtureEntry::kBlockDevice:
      archive_entry_set_filetype(entry,
                                 fixture.kind == FixtureEntry::kCharDevice ? AE_IFCHR : AE_IFBLK);
      archive_entry_set_rdevmajor(entry, 1);
      archive_entry_set_rdevminor(entry, 3);
      break;
    case FixtureEntry::kFifo:
      archive_entry_set_filetype(entry, AE_IFIFO);
      break;
  }
}

}  // namespace

void WriteArchiveFixture(const std::string &path, int format,
                         const std::vector<FixtureEntry> &entries) {
  archive *writer = archive_write_new();
  ASSERT_EQ(ARCHIVE_OK, archive_write_set_format(writer, format));
  ASSERT_EQ(ARCHIVE_OK, archive_write_open_filename(writer, path.c_str()));
  for (const FixtureEntry &fixture : entries) {
    archive_entry *entry = archive_entry_new();
    archive_entry_copy_pathname(entry, fixture.name.c_str());
    // Only a negative mode picks the default, so a fixture can ask for mode 0.
    int mode = fixture.mode >= 0                       ? fixture.mode
               : fixture.kind == FixtureEntry::kFolder ? 0755
                                                       : 0644;
    archive_entry_set_perm(entry, static_cast<mode_t>(mode));
    archive_entry_set_mtime(entry, fixture.mtime, 0);
    // Links of one file share inode and device numbers and have a link count above one, so all
    // three are set.
    if (fixture.inode != 0) {
      archive_entry_set_ino(entry, fixture.inode);
      archive_entry_set_dev(entry, 1);
      archive_entry_set_nlink(entry, 2);
    }
    std::string data;
    SetKind(entry, fixture, &data);
    // The header records the size, so SetKind has to supply the data before the header is written.
    archive_entry_set_size(entry, static_cast<la_int64_t>(data.size()));
    ASSERT_EQ(ARCHIVE_OK, archive_write_header(writer, entry)) << fixture.name;
    if (!data.empty()) archive_write_data(writer, data.data(), data.size());
    archive_entry_free(entry);
  }
  ASSERT_EQ(ARCHIVE_OK, archive_write_close(writer));
  archive_write_free(writer);
}

std::string MixedBytes(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  unsigned state = seed;
  for (size_t i = 0; i < size; ++i) {
    // The low bits of such a generator repeat quickly, so the letter comes from bit 16 upward.
    // Seed 7 first gives state 3429651764, shifted 52332, remainder 4, letter 'e'.
    state = state * 1103515245 + 12345;
    // Letters from a small alphabet: compressible, yet never all alike.
    bytes[i] = static_cast<char>('a' + (state >> 16) % 8);
  }
  return bytes;
}

std::string SuffixTestName(const testing::TestParamInfo<const char *> &suffix) {
  std::string name;
  // gtest accepts only letters, digits and underscores here. Case is kept, so ".zip" and ".ZIP"
  // stay distinct.
  for (const char *p = suffix.param; *p; ++p)
    name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}
