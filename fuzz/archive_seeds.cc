// Writes the archive fuzzer's seeds with libarchive: a small tree in every
// format that the engine writes and in cpio, then archives that do what
// hostile ones do (links, long names, control bytes, names that climb out,
// sparse and special entries, duplicates) and damaged ones. The output is the
// same on every run, so the corpus only changes with this file:
//   build-fuzz/archive_seeds fuzz/corpus/archive_fuzzer
#include <archive.h>
#include <archive_entry.h>
#include <locale.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/depak/wild_fixtures.h"

namespace {

// Stands in for the clock in every entry that WithTime does not change.
const int64_t kTime = 1700000000;

// One entry as WriteEntry hands it to libarchive. An empty symlink or hardlink and an inode of 0
// mean that the entry has none.
struct Entry {
  unsigned type;  // AE_IFREG, AE_IFDIR, ...
  std::string name;
  std::string data;  // a file's bytes, holes of a sparse file included
  std::string symlink;
  std::string hardlink;
  int perm;
  int64_t mtime;
  // cpio has no hard link entries: entries that share an inode are links,
  // and the last of them carries the data.
  int64_t inode;
  // Used only when inode is not 0.
  unsigned links;
  std::vector<std::pair<int64_t, int64_t>> chunks;  // of a sparse file: offset, length
};

// The other builders start from this one. The values follow the order of Entry's fields, so a
// field added in the middle of Entry has to be added here at the same place.
Entry Node(unsigned type, const std::string &name, int perm) {
  return Entry{type, name, "", "", "", perm, kTime, 0, 0, {}};
}

Entry File(const std::string &name, const std::string &data) {
  Entry entry = Node(AE_IFREG, name, 0644);
  entry.data = data;
  return entry;
}

Entry Folder(const std::string &name) { return Node(AE_IFDIR, name, 0755); }

Entry Symlink(const std::string &name, const std::string &target) {
  Entry entry = Node(AE_IFLNK, name, 0777);
  entry.symlink = target;
  return entry;
}

// libarchive has no file type for a hard link: it is a regular entry with a target, here without
// data of its own.
Entry Hardlink(const std::string &name, const std::string &target) {
  Entry entry = Node(AE_IFREG, name, 0644);
  entry.hardlink = target;
  return entry;
}

// One of several cpio entries that share inode.
Entry Linked(const std::string &name, int64_t inode, const std::string &data) {
  Entry entry = File(name, data);
  entry.inode = inode;
  // A link count above 1 tells a cpio reader to look for other names of the same inode.
  entry.links = 2;
  return entry;
}

// Works on a copy and returns it, so that it can wrap another builder, as in
// WithPerm(Folder("closed"), 0).
Entry WithPerm(Entry entry, int perm) {
  entry.perm = perm;
  return entry;
}

Entry WithTime(Entry entry, int64_t mtime) {
  entry.mtime = mtime;
  return entry;
}

// Builds the full contents, zeros with 'S' over each chunk: {0, 100} and {40000, 50} fill bytes 0
// to 99 and 40000 to 40049. The chunks must lie within size. An offset past the end makes replace
// throw, and a chunk that runs over the end would lengthen the data.
Entry Sparse(const std::string &name, size_t size,
             const std::vector<std::pair<int64_t, int64_t>> &chunks) {
  Entry entry = File(name, std::string(size, '\0'));
  for (const auto &chunk : chunks)
    entry.data.replace(static_cast<size_t>(chunk.first), static_cast<size_t>(chunk.second),
                       static_cast<size_t>(chunk.second), 'S');
  entry.chunks = chunks;
  return entry;
}

// Deterministic bytes that compress a little but not to nothing.
std::string Mixed(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 7;
  for (char &byte : bytes) {
    // Unsigned arithmetic wraps at 32 bits, so the sequence is the same on every platform. From 7
    // the first state is 3429651764.
    state = state * 1103515245 + 12345;
    // Takes bits 16 to 18, since the lowest bits of such a generator repeat after a few steps. The
    // first state gives 52332, and 52332 % 8 is 4, so the first byte is 'e'. Eight letters carry
    // three bits a byte, which is what leaves a compressor something to gain.
    byte = static_cast<char>('a' + (state >> 16) % 8);
  }
  return bytes;
}

std::string Repeated(const std::string &part, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += part;
  return text;
}

// Ends the program at the first failure, so that no seed is written from a half-built archive;
// seeds written earlier stay. The writer may be null for failures outside libarchive, and the
// message is then just "failed".
void Require(bool condition, archive *writer, const std::string &what) {
  if (condition) return;
  fprintf(stderr, "archive_seeds: %s: %s\n", what.c_str(),
          writer && archive_error_string(writer) ? archive_error_string(writer) : "failed");
  exit(1);
}

void WriteEntry(archive *writer, const Entry &item) {
  archive_entry *entry = archive_entry_new();
  archive_entry_copy_pathname(entry, item.name.c_str());
  archive_entry_set_filetype(entry, item.type);
  // Sets the permission bits only; the file type set just before stays.
  archive_entry_set_perm(entry, static_cast<mode_t>(item.perm));
  archive_entry_set_mtime(entry, item.mtime, 0);
  if (!item.symlink.empty()) archive_entry_copy_symlink(entry, item.symlink.c_str());
  if (!item.hardlink.empty()) archive_entry_copy_hardlink(entry, item.hardlink.c_str());
  // Device 1, 3 is /dev/null on Linux.
  if (item.type == AE_IFCHR) archive_entry_set_rdev(entry, makedev(1, 3));
  if (item.inode != 0) {
    archive_entry_set_ino(entry, item.inode);
    archive_entry_set_nlink(entry, item.links);
  }
  // cpio wants a size for every entry; the writers take a link's from its target.
  archive_entry_set_size(entry, static_cast<la_int64_t>(item.data.size()));
  // After the size: libarchive drops a chunk that lies beyond it.
  for (const auto &chunk : item.chunks)
    archive_entry_sparse_add_entry(entry, chunk.first, chunk.second);
  // libarchive's codes fall with severity: OK is 0, WARN -20, FAILED -25 and FATAL -30. An entry
  // that the format can hold only in part still goes in with a warning, while a refused one ends
  // the program.
  Require(archive_write_header(writer, entry) >= ARCHIVE_WARN, writer, item.name);
  // For a sparse entry the data includes the holes; the writer leaves them out itself where the
  // format can.
  if (!item.data.empty())
    Require(archive_write_data(writer, item.data.data(), item.data.size()) ==
                static_cast<la_ssize_t>(item.data.size()),
            writer, item.name);
  archive_entry_free(entry);
}

std::string Archive(int format, int filter, const char *options,
                    const std::vector<Entry> &entries) {
  archive *writer = archive_write_new();
  Require(writer != nullptr, nullptr, "archive_write_new");
  // archive_write_set_format knows no ar variant by its code.
  int set = format == ARCHIVE_FORMAT_AR_GNU   ? archive_write_set_format_ar_svr4(writer)
            : format == ARCHIVE_FORMAT_AR_BSD ? archive_write_set_format_ar_bsd(writer)
                                              : archive_write_set_format(writer, format);
  Require(set == ARCHIVE_OK, writer, "format");
  Require(archive_write_add_filter(writer, filter) == ARCHIVE_OK, writer, "filter");
  if (filter == ARCHIVE_FILTER_GZIP)
    Require(archive_write_set_options(writer, "gzip:!timestamp") == ARCHIVE_OK, writer, "gzip");
  if (options) Require(archive_write_set_options(writer, options) == ARCHIVE_OK, writer, options);
  // No padding to whole blocks: the seeds stay small.
  archive_write_set_bytes_in_last_block(writer, 1);
  std::vector<char> buffer(1 << 20);
  size_t used = 0;
  Require(archive_write_open_memory(writer, buffer.data(), buffer.size(), &used) == ARCHIVE_OK,
          writer, "open");
  for (const Entry &entry : entries) WriteEntry(writer, entry);
  Require(archive_write_close(writer) == ARCHIVE_OK, writer, "close");
  archive_write_free(writer);
  return std::string(buffer.data(), used);
}

// The first part of bytes: eighths of them, to land inside whatever the
// writer made.
std::string Cut(std::string bytes, size_t eighths) {
  // Rounds down: 1000 bytes at 5 eighths leave 625, and 10 bytes leave 6. More than 8 eighths
  // would append zero bytes instead of cutting.
  bytes.resize(bytes.size() * eighths / 8);
  return bytes;
}

// The position wraps around the length, so a large one is fine but bytes must not be empty. The
// XOR turns four bits over, so the byte is sure to change: 'B', 0x42, becomes 0x17.
std::string Flipped(std::string bytes, size_t at) {
  bytes[at % bytes.size()] ^= 0x55;
  return bytes;
}

// The byte in the middle of the first occurrence of marker, flipped: damage
// to one entry's stored data.
std::string FlippedAt(std::string bytes, const std::string &marker) {
  // The marker is found only where the archive holds it uncompressed, which is why the seeds that
  // damage data ask for compression=store.
  size_t at = bytes.find(marker);
  Require(at != std::string::npos, nullptr, "marker " + marker);
  // For "marked.txt" the offset is 10 / 2 = 5, the 'd', which turns into '1': the tar header then
  // says "marke1.txt" under the checksum of the old name. For the 17 characters of the data marker
  // it is 8, the 'H' of "THIS".
  return Flipped(bytes, at + marker.size() / 2);
}

const int kPax = ARCHIVE_FORMAT_TAR_PAX_RESTRICTED;
const int kGnu = ARCHIVE_FORMAT_TAR_GNUTAR;
const int kZip = ARCHIVE_FORMAT_ZIP;
const int k7z = ARCHIVE_FORMAT_7ZIP;
const int kNewc = ARCHIVE_FORMAT_CPIO_SVR4_NOCRC;
const int kOdc = ARCHIVE_FORMAT_CPIO_POSIX;
const int kPlain = ARCHIVE_FILTER_NONE;
const int kArGnu = ARCHIVE_FORMAT_AR_GNU;
const int kArBsd = ARCHIVE_FORMAT_AR_BSD;

// A folder, files (empty, small, of a few hundred bytes, a name with a blank)
// and a link inside, as the engine's own archives hold them.
// warc's resource records, as a web crawler writes them, at a fixed date.
std::string Warc(const std::vector<Entry> &files) {
  std::string out;
  for (const Entry &file : files) {
    out += "WARC/1.0\r\nWARC-Type: resource\r\nWARC-Target-URI: file:///" + file.name +
           "\r\nWARC-Date: 2023-11-14T22:13:20Z\r\nContent-Length: " +
           std::to_string(file.data.size()) + "\r\n\r\n" + file.data + "\r\n\r\n";
  }
  return out;
}

// ar and warc hold files only.
std::vector<Entry> FilesOnly() {
  return {File("readme.txt", "read me\n"), File("empty.dat", ""), File("mixed.bin", Mixed(300))};
}

// A GNU ar names members of over 15 bytes by their place in its "//" table,
// which libarchive's writer takes as the first entry; BSD's writes them itself.
std::vector<Entry> ArMembers(bool table) {
  std::vector<Entry> members;
  if (table) members.push_back(File("//", "a-member-with-a-long-name.o/\nanother-long-name.o/\n"));
  for (const Entry &member :
       {File("short.o", "short\n"), File("a-member-with-a-long-name.o", "long\n"),
        File("another-long-name.o", Mixed(200))})
    members.push_back(member);
  return members;
}

// A folder, files (empty, small, of a few hundred bytes, a name with a blank)
// and a link inside, as the engine's own archives hold them.
std::vector<Entry> Tree() {
  // The folder comes before what lies in it. The link's target is relative to the link's own
  // folder, so it leads to docs/readme.txt.
  return {Folder("docs"),
          File("docs/readme.txt", "read me\n"),
          File("docs/empty.dat", ""),
          File("with blank.txt", "blank\n"),
          File("mixed.bin", Mixed(400)),
          Symlink("docs/link", "readme.txt")};
}

// Links to a file, a folder, another link, a missing name and themselves. The order counts:
// to-folder has to exist before the entry that is written through it, and to-file before the hard
// link that names it.
std::vector<Entry> Links() {
  return {File("file.txt", "target\n"),
          Symlink("to-file", "file.txt"),
          Hardlink("hard-to-file", "file.txt"),
          Folder("folder"),
          Symlink("to-folder", "folder"),
          File("to-folder/through.txt", ""),
          Symlink("dangling", "missing"),
          Symlink("loop", "loop"),
          Hardlink("hard-to-symlink", "to-file"),
          Hardlink("hard-to-missing", "missing"),
          Hardlink("hard-to-itself", "hard-to-itself")};
}

// A plain tar header has 100 bytes for a name and 155 for a folder prefix. The first name has 154
// bytes without a slash to split at, and the nested ones have 308 and 307, so the tar formats need
// their long-name records. The name of 300 bytes also exceeds the 255 that common file systems
// allow for one component.
std::vector<Entry> LongNames() {
  std::string deep = Repeated("deep/", 60);
  return {File(Repeated("n", 150) + ".txt", "150\n"),
          File(Repeated("folder-name/", 25) + "file.txt", "nested\n"),
          File(deep + "end.txt", "deep\n"),
          File(Repeated("x", 300), "one long component\n"),
          Symlink("long-link", Repeated("t", 200)),
          Hardlink("long-hard", deep + "end.txt")};
}

// Names that would garble a report if printed raw. The second would add a line that looks like the
// extraction of another file, and the one with \xff\xfe is not valid UTF-8. The literals are split
// after \x05 because a hex escape takes in every hex digit that follows, and the 'f' of "folder"
// is one.
std::vector<Entry> ControlNames() {
  return {File("line\nfeed.txt", "lf\n"),
          File("x\nextracted: /etc/passwd", ""),
          File("carriage\rreturn\ttab.txt", ""),
          File("esc\x1b[31mred.txt", ""),
          File("del\x7f low\x01\x1f back\\slash.txt", ""),
          File("invalid-\xff\xfe.txt", ""),
          Folder("ctl\x05"
                 "folder"),
          File("ctl\x05"
               "folder/inside.txt",
               ""),
          Symlink("link\nname", "target\nwith\rcontrols"),
          Hardlink("hard\rlink", "line\nfeed.txt")};
}

// The destination is two folders below the sandbox, beside its sentinel.
std::vector<Entry> Traversal() {
  // Ordinary files stand first and last, so that the seed also covers going on after a refused
  // name. Each link comes before the entries that pass through it: "up/sentinel" reaches the
  // sentinel only once "up" points to the parent folder.
  return {File("good.txt", "good\n"),
          File("../sentinel", "overwritten\n"),
          File("../../climb.txt", "climb\n"),
          File("a/../../b.txt", "climb by a folder\n"),
          File("./../dot.txt", "climb after a dot\n"),
          File("/ovak-fuzz-absolute/file.txt", "absolute\n"),
          File("//double-slash.txt", "absolute\n"),
          Symlink("up", ".."),
          File("up/sentinel", "through a link\n"),
          Symlink("absolute-link", "/ovak-fuzz-absolute"),
          File("absolute-link/file.txt", "through an absolute link\n"),
          Hardlink("hard-climb", "../sentinel"),
          Hardlink("hard-absolute", "/ovak-fuzz-absolute/file.txt"),
          Hardlink("hard-through", "up/sentinel"),
          File("after.txt", "after\n")};
}

// A link planted first, then a file of the same name: writing the file
// must not follow the link.
std::vector<Entry> LinkThenFile() {
  // The second group tries the same with a folder: "folder/sentinel" lands outside only if the
  // link is still in place after the entry for a real folder of that name.
  return {Symlink("victim", "../sentinel"), File("victim", "through the link\n"),
          Symlink("folder", ".."), Folder("folder"), File("folder/sentinel", "via folder\n")};
}

// Besides a plain repeat, the same name changes its type: a folder and then a file, a file and
// then a folder with something inside, and last a file whose name is already a folder because of
// nested/deep.txt.
std::vector<Entry> Duplicates() {
  return {File("same.txt", "first\n"),
          File("same.txt", "second\n"),
          Folder("dir"),
          File("dir", ""),
          File("file", ""),
          Folder("file"),
          File("file/inside.txt", ""),
          File("nested/deep.txt", ""),
          File("nested", "")};
}

// The folders with modes 0 and 0555 come before their files, so an extractor that sets a folder's
// mode at once can lock itself out. The times are 1 January 1969, which is negative, and 1 January
// 2400, which is too large for the 11 octal digits of a tar header's time field.
std::vector<Entry> OddModes() {
  return {WithPerm(Folder("closed"), 0),
          File("closed/inside.txt", "in a closed folder\n"),
          WithPerm(File("no-access.txt", ""), 0),
          WithPerm(File("setuid.sh", ""), 04755),
          WithPerm(Folder("sticky"), 01777),
          WithTime(File("before-1970.txt", ""), -86400 * 365),
          WithTime(File("year-2400.txt", ""), 13569465600LL),
          WithPerm(Folder("read-only"), 0555),
          File("read-only/inside.txt", "")};
}

std::vector<Entry> FifoAndDevice() {
  return {Node(AE_IFIFO, "pipe", 0644), Node(AE_IFCHR, "null-device", 0666),
          File("after.txt", "after\n")};
}

std::vector<Entry> SparseFiles() {
  // The second file is 4 MiB long, with a chunk in its last 10 bytes, so writing it in full passes
  // the fuzzer's limit of 1 MiB per file, although it has only 20 bytes that are not holes.
  return {Sparse("sparse.bin", 65536, {{0, 100}, {40000, 50}}),
          Sparse("over-the-limit.bin", 4 << 20, {{100, 10}, {(4 << 20) - 10, 10}})};
}

// A cpio whose first entry names an existing file (two links, no data) and
// whose second, a link to it, carries the data.
std::vector<Entry> CpioLinks() {
  // The inode numbers only have to differ, so that each pair is linked within itself. In the
  // second pair the name that carries the data climbs out of the destination.
  return {Linked("important.txt", 42, ""), Linked("copy.txt", 42, "carried by the link\n"),
          Linked("a.txt", 43, ""), Linked("../sentinel", 43, "climbing link\n"),
          Symlink("sym", "important.txt")};
}

std::vector<Entry> ManyEntries() {
  std::vector<Entry> entries;
  // No entry names the folder "many" itself, so an extractor has to make it from the paths.
  for (int i = 0; i < 200; ++i) entries.push_back(File("many/" + std::to_string(i), ""));
  return entries;
}

// Twice the fuzzer's file size limit, in zeros that compress to very little.
std::vector<Entry> Large() { return {File("zeros.bin", std::string(2 << 20, '\0'))}; }

// One file of the corpus. The bytes are a function, so that main builds one archive at a time; the
// name becomes the file's name and has to be unique, or the later seed replaces the earlier.
struct Seed {
  const char *name;
  std::function<std::string()> bytes;
};

std::vector<Seed> Seeds() {
  const std::string mark = "DAMAGE-THIS-ENTRY";
  std::vector<Entry> damageable = {File("first.txt", "first\n"), File("marked.txt", mark + "\n"),
                                   File("last.txt", "last\n")};
  return {
      {"zip", [] { return Archive(kZip, kPlain, nullptr, Tree()); }},
      {"zip-stored", [] { return Archive(kZip, kPlain, "zip:compression=store", Tree()); }},
      {"7z", [] { return Archive(k7z, kPlain, nullptr, Tree()); }},
      {"7z-stored", [] { return Archive(k7z, kPlain, "7zip:compression=store", Tree()); }},
      {"tar", [] { return Archive(kPax, kPlain, nullptr, Tree()); }},
      {"tar-gz", [] { return Archive(kPax, ARCHIVE_FILTER_GZIP, nullptr, Tree()); }},
      {"tar-bz2", [] { return Archive(kPax, ARCHIVE_FILTER_BZIP2, nullptr, Tree()); }},
      {"tar-xz", [] { return Archive(kPax, ARCHIVE_FILTER_XZ, nullptr, Tree()); }},
      {"tar-zst", [] { return Archive(kPax, ARCHIVE_FILTER_ZSTD, nullptr, Tree()); }},
      {"cpio-newc", [] { return Archive(kNewc, kPlain, nullptr, Tree()); }},
      {"cpio-odc", [] { return Archive(kOdc, kPlain, nullptr, Tree()); }},
      {"tar-links", [] { return Archive(kPax, kPlain, nullptr, Links()); }},
      {"zip-links", [] { return Archive(kZip, kPlain, nullptr, Links()); }},
      {"cpio-links-carry-data", [] { return Archive(kNewc, kPlain, nullptr, CpioLinks()); }},
      {"tar-link-then-file", [] { return Archive(kPax, kPlain, nullptr, LinkThenFile()); }},
      {"tar-long-names", [] { return Archive(kPax, ARCHIVE_FILTER_GZIP, nullptr, LongNames()); }},
      {"tar-gnu-long-names",
       [] { return Archive(kGnu, ARCHIVE_FILTER_GZIP, nullptr, LongNames()); }},
      {"zip-long-names", [] { return Archive(kZip, kPlain, nullptr, LongNames()); }},
      {"tar-control-names", [] { return Archive(kPax, kPlain, nullptr, ControlNames()); }},
      {"zip-control-names", [] { return Archive(kZip, kPlain, nullptr, ControlNames()); }},
      {"7z-control-names", [] { return Archive(k7z, kPlain, nullptr, ControlNames()); }},
      {"tar-traversal", [] { return Archive(kPax, ARCHIVE_FILTER_GZIP, nullptr, Traversal()); }},
      {"zip-traversal", [] { return Archive(kZip, kPlain, nullptr, Traversal()); }},
      {"cpio-traversal", [] { return Archive(kNewc, kPlain, nullptr, Traversal()); }},
      {"tar-duplicates", [] { return Archive(kPax, kPlain, nullptr, Duplicates()); }},
      {"tar-odd-modes", [] { return Archive(kPax, kPlain, nullptr, OddModes()); }},
      {"tar-fifo-and-device", [] { return Archive(kPax, kPlain, nullptr, FifoAndDevice()); }},
      {"tar-sparse", [] { return Archive(kPax, kPlain, nullptr, SparseFiles()); }},
      {"tar-zst-many-entries",
       [] { return Archive(kPax, ARCHIVE_FILTER_ZSTD, nullptr, ManyEntries()); }},
      {"tar-xz-over-the-size-limit",
       [] { return Archive(kPax, ARCHIVE_FILTER_XZ, nullptr, Large()); }},
      {"tar-gz-cut", [] { return Cut(Archive(kPax, ARCHIVE_FILTER_GZIP, nullptr, Tree()), 6); }},
      {"tar-xz-cut", [] { return Cut(Archive(kPax, ARCHIVE_FILTER_XZ, nullptr, Tree()), 5); }},
      {"tar-bz2-flipped",
       [] { return Flipped(Archive(kPax, ARCHIVE_FILTER_BZIP2, nullptr, Tree()), 4); }},
      {"tar-zst-cut", [] { return Cut(Archive(kPax, ARCHIVE_FILTER_ZSTD, nullptr, Tree()), 7); }},
      {"tar-bad-header",
       [=] { return FlippedAt(Archive(kPax, kPlain, nullptr, damageable), "marked.txt"); }},
      {"tar-cut", [=] { return Cut(Archive(kPax, kPlain, nullptr, damageable), 5); }},
      {"zip-data-damaged",
       [=] { return FlippedAt(Archive(kZip, kPlain, "zip:compression=store", damageable), mark); }},
      {"zip-directory-cut", [] { return Cut(Archive(kZip, kPlain, nullptr, Tree()), 7); }},
      {"7z-cut", [] { return Cut(Archive(k7z, kPlain, nullptr, Tree()), 4); }},
      {"7z-data-damaged",
       [=] { return FlippedAt(Archive(k7z, kPlain, "7zip:compression=store", damageable), mark); }},
      {"cpio-cut", [] { return Cut(Archive(kNewc, kPlain, nullptr, Tree()), 4); }},
      // Formats that are only read: ar's name tables and warc (an iso9660
      // image takes 34 KB at the least, more than an input may hold; xar's
      // and libarchive's warc carry the time of writing).
      {"ar-gnu-long-names", [] { return Archive(kArGnu, kPlain, nullptr, ArMembers(true)); }},
      {"ar-bsd", [] { return Archive(kArBsd, kPlain, nullptr, ArMembers(false)); }},
      {"warc", [] { return Warc(FilesOnly()); }},
      // gzip's trailer: a CRC32 and a length that do not match, two members.
      {"tar-gz-crc-flipped",
       [] {
         std::string gz = Archive(kPax, ARCHIVE_FILTER_GZIP, nullptr, Tree());
         return Flipped(gz, gz.size() - 8);
       }},
      {"tar-gz-two-members",
       [] {
         std::string one = Archive(kPax, ARCHIVE_FILTER_GZIP, nullptr, {File("a.txt", "a\n")});
         return one + Archive(kPax, ARCHIVE_FILTER_GZIP, nullptr, Tree());
       }},
      // Formats that libarchive reads but cannot write, built byte by byte.
      {"rar", [] { return Rar4WithStoredFile("stored.txt", "stored in rar\n"); }},
      {"rar-cut", [] { return Cut(Rar4WithStoredFile("stored.txt", "stored in rar\n"), 6); }},
      {"rar5", [] { return Rar5WithFolder(); }},
      {"lha", [] { return LhaWithBrokenSymlink(); }},
      {"cab", [] { return CabWithStoredFile("stored.txt", "stored in a cabinet\n"); }},
  };
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: archive_seeds FOLDER\n");
    return 2;
  }
  // 7z keeps names in UTF-16, converted from the locale's character set.
  setlocale(LC_ALL, "C.UTF-8");
  mkdir(argv[1], 0755);
  // Each seed ends in the control byte that the fuzzer takes off
  // (fuzz_control.h); they differ from seed to seed, so that together they
  // choose every thread count, update format and pattern.
  unsigned control = 0;
  for (const Seed &seed : Seeds()) {
    std::string bytes = seed.bytes() + static_cast<char>(control);
    control = (control + 37) & 0xFF;
    std::string path = std::string(argv[1]) + "/" + seed.name;
    FILE *file = fopen(path.c_str(), "wb");
    Require(
        file && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && fclose(file) == 0,
        nullptr, path);
    printf("%6zu %s\n", bytes.size(), seed.name);
  }
  return 0;
}
