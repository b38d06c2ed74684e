/*
 * Puts together small archives byte by byte, in RAR 4 and 5, LHA, zip, tar, cpio and CAB, several
 * with odd or damaged entries that an ordinary archiver would not write. Small helpers append
 * numbers to a string, header helpers wrap these with sizes and check sums, and the functions
 * outside the unnamed namespace join members and end marks into a whole archive. Damage is done
 * late, on a finished member or header, so that the fields around it stay right. Compressed
 * streams come from libarchive through Filtered(). The strings may hold NUL bytes, so literals
 * with a NUL are given with their length.
 */
#include "tests/depak/wild_fixtures.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <zlib.h>

#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// Low byte first: 0x1234 in 2 bytes gives 34 12. Bits above the given width are dropped without
// notice, and bytes must be at most 8, the width of value.
void AppendLittle(std::string *out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint32_t Crc32(const std::string &bytes) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef *>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// RAR5: variable-length integers, 7 bits a byte, low bits first.
std::string Vint(uint64_t value) {
  std::string out;
  do {
    unsigned char byte = value & 0x7F;
    value >>= 7;
    // The high bit says that more bytes follow: 300 leaves 0x2C with 2 to come, so it becomes AC
    // 02. Testing at the end of the loop makes zero one byte, 00, not an empty string.
    out.push_back(static_cast<char>(value ? byte | 0x80 : byte));
  } while (value);
  return out;
}

// A RAR5 header: its CRC32 and size, then body (from the header type on).
std::string Rar5Header(const std::string &body) {
  // The size counts the body alone, but the CRC covers the size field too, so the size has to be
  // in place before the CRC is taken.
  std::string sized = Vint(body.size()) + body;
  std::string out;
  AppendLittle(&out, Crc32(sized), 4);
  return out + sized;
}

// A file or folder header, followed by its data. The data lies outside the header's size and CRC;
// the reader finds its end from the data size in the header.
std::string Rar5File(const std::string &name, const std::string &data, bool folder) {
  const uint64_t kHasDataArea = 0x2, kFolder = 0x1, kHasCrc = 0x4;
  const uint64_t kWindowsDirectory = 0x10, kWindowsArchive = 0x20, kWindows = 0;
  std::string body = Vint(2) + Vint(kHasDataArea) + Vint(data.size());
  // This flag tells the reader whether a CRC field follows the attributes, so it must agree with
  // the condition on the CRC below. A folder has none, though it still declares a data area, of
  // length 0.
  body += Vint(folder ? kFolder : kHasCrc) + Vint(data.size());
  body += Vint(folder ? kWindowsDirectory : kWindowsArchive);
  if (!folder) AppendLittle(&body, Crc32(data), 4);
  body += Vint(0) /* stored */ + Vint(kWindows) + Vint(name.size()) + name;
  return Rar5Header(body) + data;
}

// LHA's CRC-16 (polynomial 0xA001, reflected).
uint16_t Crc16(const std::string &bytes) {
  uint16_t crc = 0;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    // Low bit first: the single byte 0x80 shifts down to 1 in seven steps, and the eighth turns it
    // into 0xA001.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

std::string LhaExtension(int type, const std::string &data) {
  std::string out;
  // The size counts its own 2 bytes and the type byte as well: a 2-byte permission gives 5.
  AppendLittle(&out, 3 + data.size(), 2);
  out.push_back(static_cast<char>(type));
  return out + data;
}

// A level 2 header (its own CRC in the common extension) and the stored data.
std::string Lha2Member(const std::string &name, const std::string &data, unsigned mode) {
  auto build = [&](uint16_t headerCrc) {
    std::string header = "..-lh0-";
    AppendLittle(&header, data.size(), 4);
    AppendLittle(&header, data.size(), 4);
    AppendLittle(&header, 1700000000, 4);
    header += '\x20';  // reserved
    header += '\x02';  // level
    AppendLittle(&header, Crc16(data), 2);
    header += 'U';  // made on Unix
    std::string crc;
    AppendLittle(&crc, headerCrc, 2);
    std::string permission;
    AppendLittle(&permission, mode, 2);
    header += LhaExtension(0x00, crc) + LhaExtension(0x01, name) + LhaExtension(0x50, permission);
    header += std::string(2, '\0');  // no more extensions
    // The first two bytes, held by ".." until now, take the length of the whole header, which is
    // known once the extensions are on: 47 for "good.txt", so 2F 00.
    header[0] = static_cast<char>(header.size() & 0xFF);
    header[1] = static_cast<char>(header.size() >> 8);
    return header;
  };
  // The header's CRC is taken over the header with zeros in the CRC field, so it is built twice:
  // once with 0 to compute the CRC, once more to hold it. Both have the same length.
  return build(Crc16(build(0))) + data;
}

// The method is just a number written to the headers: packed goes into the archive as it stands,
// while the CRC and the unpacked size come from plain. A member can thus claim a method that its
// bytes don't follow.
struct ZipMember {
  std::string name;
  int method;
  std::string packed;
  std::string plain;
};

std::string ZipArchive(const std::vector<ZipMember> &members) {
  std::string local, central;
  for (const ZipMember &member : members) {
    // The 26 bytes that the local header and the central directory have in common, from the
    // version needed to the length of the extra field.
    std::string fields;
    AppendLittle(&fields, 20, 2);  // version needed
    AppendLittle(&fields, 0, 2);   // flags
    AppendLittle(&fields, member.method, 2);
    AppendLittle(&fields, 0x5821, 4);  // time and date
    AppendLittle(&fields, Crc32(member.plain), 4);
    AppendLittle(&fields, member.packed.size(), 4);
    AppendLittle(&fields, member.plain.size(), 4);
    AppendLittle(&fields, member.name.size(), 2);
    AppendLittle(&fields, 0, 2);  // extra field
    std::string offset;
    // Where this member's local header will start, so it must be taken before local grows.
    AppendLittle(&offset, local.size(), 4);
    local += std::string("PK\x03\x04", 4) + fields + member.name + member.packed;
    central += std::string("PK\x01\x02", 4) + std::string("\x14\x03", 2) + fields;
    // Comment, disk and internal attributes; external ones: a file, mode 0644.
    central += std::string(6, '\0') + std::string("\0\0\xA4\x81", 4);
    central += offset + member.name;
  }
  // The end record: the disk numbers, the entry count for this disk and in total, then the size
  // and offset of the central directory. The offset is local.size() because the directory directly
  // follows the members.
  std::string end("PK\x05\x06", 4);
  end += std::string(4, '\0');
  AppendLittle(&end, members.size(), 2);
  AppendLittle(&end, members.size(), 2);
  AppendLittle(&end, central.size(), 4);
  AppendLittle(&end, local.size(), 4);
  end += std::string(2, '\0');
  return local + central + end;
}

// The xz stream with its first block's LZMA2 dictionary set to 4 GiB - 1
// (code 40), its header's CRC32 made right again.
std::string WithHugeDictionary(std::string xz) {
  const size_t kStreamHeader = 12;
  // The first byte of a block header gives its size in units of 4, less one: 2 means 12 bytes.
  size_t size = (static_cast<unsigned char>(xz[kStreamHeader]) + 1) * 4;
  std::string header = xz.substr(kStreamHeader, size);
  // The search starts behind the size and flags bytes. It looks for the LZMA2 filter's id, 0x21,
  // with the length of its properties, 1; the byte after these is the dictionary code.
  size_t filter = header.find(std::string("\x21\x01", 2), 2);
  EXPECT_NE(std::string::npos, filter) << "no LZMA2 filter in the block header";
  header[filter + 2] = 40;
  std::string crc;
  // The last 4 bytes of the header are the CRC of what precedes them. The header keeps its length,
  // so the sizes in the stream's index still hold.
  AppendLittle(&crc, Crc32(header.substr(0, size - 4)), 4);
  header.replace(size - 4, 4, crc);
  return xz.replace(kStreamHeader, size, header);
}

// Fills up to whole tar blocks: 4 bytes become 512, 512 stay 512, and empty data stays empty.
std::string Padded(std::string bytes) {
  bytes.resize((bytes.size() + 511) / 512 * 512, '\0');
  return bytes;
}

// The name must fit in the 100 bytes before the mode field, which is written after it and would
// overwrite the rest.
std::string UstarHeader(const std::string &name, size_t size, char type = '0') {
  std::string header(512, '\0');
  header.replace(0, name.size(), name);
  auto field = [&](size_t at, size_t width, uint64_t value) {
    char text[32];
    // Octal with leading zeros, one digit short of the width: 0644 in 8 bytes is "0000644", and
    // the NUL after it is left from the filled header.
    snprintf(text, sizeof text, "%0*llo", static_cast<int>(width - 1),
             static_cast<unsigned long long>(value));
    header.replace(at, width - 1, text);
  };
  field(100, 8, 0644);
  field(108, 8, 0);
  field(116, 8, 0);
  field(124, 12, size);
  field(136, 12, 1700000000);
  header[156] = type;
  header.replace(257, 6, std::string("ustar\0", 6));
  header.replace(263, 2, "00");
  // The sum is taken with its own field as eight spaces, and after the other fields are set. Six
  // digits and a NUL then replace seven of the spaces; the eighth stays.
  header.replace(148, 8, std::string(8, ' '));
  unsigned sum = 0;
  for (unsigned char byte : header) sum += byte;
  char checksum[8];
  snprintf(checksum, sizeof checksum, "%06o", sum);
  header.replace(148, 7, std::string(checksum, 6) + '\0');
  return header;
}

std::string UstarMember(const std::string &name, const std::string &data) {
  return UstarHeader(name, data.size()) + Padded(data);
}

// An odc (POSIX) cpio member: the header's octal fields, the name with its
// NUL, the data; no padding.
std::string OdcMember(const std::string &name, const std::string &data, unsigned ino) {
  // The fields make 76 characters, and the 77th takes snprintf's NUL. The name's size counts its
  // NUL: 8 for "one.txt".
  char header[77];
  snprintf(header, sizeof header, "070707%06o%06o%06o%06o%06o%06o%06o%011o%06o%011o", 1u, ino,
           0100644u, 0u, 0u, 1u, 0u, 1700000000u, static_cast<unsigned>(name.size() + 1),
           static_cast<unsigned>(data.size()));
  return std::string(header, 76) + name + std::string(1, '\0') + data;
}

// A cpio archive ends with a member of this name.
const std::string kOdcEnd = OdcMember("TRAILER!!!", "", 0);

std::string PaxRecord(const std::string &key, const std::string &value) {
  std::string body = " " + key + "=" + value + "\n";
  // The length at the front counts its own digits, so it is raised until it agrees with itself.
  // For the path of PaxWithUndecodableName() the body has 15 bytes: 16 is tried first, but two
  // digits and 15 make 17, which holds.
  size_t length = body.size() + 1;
  while (std::to_string(length).size() + body.size() != length)
    length = std::to_string(length).size() + body.size();
  return std::to_string(length) + body;
}

// A RAR 4 block: its CRC16 (the low half of the CRC32 of the rest), then
// the rest, from the type on.
std::string Rar4Block(const std::string &rest) {
  std::string block;
  AppendLittle(&block, Crc32(rest) & 0xFFFF, 2);
  return block + rest;
}

// A type, flags and the block's whole size (its 2-byte CRC included), then fields.
std::string Rar4Rest(int type, int flags, const std::string &fields) {
  std::string rest(1, static_cast<char>(type));
  AppendLittle(&rest, static_cast<uint64_t>(flags), 2);
  AppendLittle(&rest, 2 + 1 + 2 + 2 + fields.size(), 2);
  return rest + fields;
}

// Years since 1980 from bit 25, the month from bit 21, the day from bit 16; the time of day in the
// low half is zero.
const uint32_t kDosTime = (44u << 25) | (1u << 21) | (2u << 16);  // 2024-01-02 00:00

// Two blocks of zeros end a tar archive.
const std::string kTarEnd(1024, '\0');

}  // namespace

std::string Rar5WithFolder() {
  std::string archive("Rar!\x1a\x07\x01\x00", 8);
  archive += Rar5Header(Vint(1) + Vint(0) + Vint(0));  // main header, no flags
  archive += Rar5File("testdir", "", true) + Rar5File("testdir/a.txt", "hello\n", false);
  return archive + Rar5Header(Vint(5) + Vint(0) + Vint(0));  // end of archive
}

// A lone 0xE9 is not valid UTF-8, the encoding of RAR5 names. The readable entry comes first.
std::string Rar5WithUndecodableName() {
  std::string archive("Rar!\x1a\x07\x01\x00", 8);
  archive += Rar5Header(Vint(1) + Vint(0) + Vint(0));
  archive += Rar5File("ok.txt", "ok\n", false) + Rar5File("caf\xE9.txt", "x\n", false);
  return archive + Rar5Header(Vint(5) + Vint(0) + Vint(0));
}

// Mode 0120777 makes the first member a symbolic link, but neither its name nor its empty data
// gives a target. The zero byte at the end stands where the next header's size would be and closes
// the archive.
std::string LhaWithBrokenSymlink() {
  return Lha2Member("link", "", 0120777) + Lha2Member("good.txt", "good\n", 0100644) +
         std::string(1, '\0');
}

// The first entry's CRC and sizes fit its bytes; what sets it apart is the method number, which
// says imploded for bytes that are plain text.
std::string ZipWithUnreadableFirstEntry() {
  const int kImploded = 6, kStored = 0;
  return ZipArchive({{"bad.txt", kImploded, "bad data\n", "bad data\n"},
                     {"good.txt", kStored, "good data\n", "good data\n"}});
}

// The tar inside is just 2048 bytes, so the huge dictionary is a claim of the header and not a
// need of the data.
std::string TarXzWithHugeDictionary() {
  return WithHugeDictionary(Filtered(UstarMember("a.txt", "a\n") + kTarEnd, ARCHIVE_FILTER_XZ));
}

std::string TarWithDamagedHeader() {
  std::string two = UstarMember("two.txt", "two\n");
  // Changes the first digit of the stored checksum from 0 to 1. The name, size and data stay
  // whole, but the sum no longer matches.
  two[148] ^= 1;
  return UstarMember("one.txt", "one\n") + two + UstarMember("three.txt", "three\n") + kTarEnd;
}

std::string CpioWithDamagedHeader() {
  std::string two = OdcMember("two.txt", "two\n", 2);
  // The magic "070707" becomes "070700", so a reader has to look for the next magic to go on with
  // three.txt.
  two[5] = '0';
  return OdcMember("one.txt", "one\n", 1) + two + OdcMember("three.txt", "three\n", 3) + kOdcEnd;
}

// The slash is in the name alone: OdcMember() gives "file/" the mode of a regular file, and it has
// data.
std::string CpioWithFileNamedAsFolder() {
  return OdcMember("one.txt", "one\n", 1) + OdcMember("file/", "not a folder\n", 2) +
         OdcMember("three.txt", "three\n", 3) + kOdcEnd;
}

// The raw format adds no framing of its own, so the result is the data passed through the one
// filter. The extra 64 KiB leave room for the filter's headers and for data that grows.
std::string Filtered(const std::string &data, int filter) {
  std::vector<char> buffer(data.size() + 64 * 1024);
  size_t used = 0;
  archive *writer = archive_write_new();
  archive_write_set_format_raw(writer);
  EXPECT_EQ(ARCHIVE_OK, archive_write_add_filter(writer, filter));
  EXPECT_EQ(ARCHIVE_OK, archive_write_open_memory(writer, buffer.data(), buffer.size(), &used));
  archive_entry *entry = archive_entry_new();
  // The raw format takes regular files only, so the type must be set before the header is written.
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_size(entry, static_cast<la_int64_t>(data.size()));
  EXPECT_EQ(ARCHIVE_OK, archive_write_header(writer, entry));
  archive_write_data(writer, data.data(), data.size());
  archive_entry_free(entry);
  // Closing flushes what the filter still holds, so used is final only after this.
  EXPECT_EQ(ARCHIVE_OK, archive_write_close(writer));
  archive_write_free(writer);
  return std::string(buffer.data(), used);
}

// The first header is valid but for its empty name, and it has data to skip. Two members of 1024
// bytes and the end mark make the 3072 bytes that the listing test expects.
std::string TarWithEmptyName() {
  return UstarMember("", "x\n") + UstarMember("ok.txt", "ok\n") + kTarEnd;
}

// The 'x' header applies to the member right after it: its path record replaces the name "plain".
// The header gives the records' size without the padding.
std::string PaxWithUndecodableName() {
  std::string records = PaxRecord("path", "caf\xE9.txt");
  return UstarHeader("PaxHeader", records.size(), 'x') + Padded(records) +
         UstarMember("plain", "name\n") + UstarMember("after.txt", "after\n") + kTarEnd;
}

// Writes a selection, one file per fixture: the cpio archives, the huge dictionary and the RAR5
// archive with the undecodable name are not among them.
void WriteWildArchives(const std::string &folder) {
  WriteFile(folder + "/folder.rar", Rar5WithFolder());
  WriteFile(folder + "/broken-link.lzh", LhaWithBrokenSymlink());
  WriteFile(folder + "/unreadable-first.zip", ZipWithUnreadableFirstEntry());
  WriteFile(folder + "/damaged-header.tar", TarWithDamagedHeader());
  WriteFile(folder + "/empty-name.tar", TarWithEmptyName());
  WriteFile(folder + "/undecodable.tar", PaxWithUndecodableName());
}

// The block size that Rar4Rest() writes covers the header with the name, not the data: for "a.txt"
// it is 7 + 25 + 5 = 37. The data has its own CRC32 among the fields.
std::string Rar4WithStoredFile(const std::string &name, const std::string &data) {
  std::string archive("Rar!\x1a\x07\x00", 7);
  archive += Rar4Block(Rar4Rest(0x73, 0, std::string(6, '\0')));
  std::string file;
  AppendLittle(&file, data.size(), 4);  // packed size
  AppendLittle(&file, data.size(), 4);  // unpacked size
  file.push_back(3);              // made on Unix
  AppendLittle(&file, Crc32(data), 4);
  AppendLittle(&file, kDosTime, 4);
  file.push_back(20);    // version needed
  file.push_back(0x30);  // stored
  AppendLittle(&file, name.size(), 2);
  AppendLittle(&file, 0100644, 4);
  // 0x8000: the block is followed by data of the packed size.
  archive += Rar4Block(Rar4Rest(0x74, 0x8000, file + name)) + data;
  return archive + Rar4Block(Rar4Rest(0x7B, 0x4000, ""));
}

std::string CabWithStoredFile(const std::string &name, const std::string &data) {
  const uint32_t kHeader = 36, kFolder = 8;
  // The header states offsets and the total size ahead of the parts they describe, so they are
  // worked out first. For "a.txt" holding 6 bytes, the file entry takes 22, the data block starts
  // at 66 and the cabinet has 80 bytes.
  uint32_t fileEntry = 16 + static_cast<uint32_t>(name.size()) + 1;
  uint32_t dataStart = kHeader + kFolder + fileEntry;
  uint32_t total = dataStart + 8 + static_cast<uint32_t>(data.size());
  std::string cab = "MSCF";
  AppendLittle(&cab, 0, 4);
  AppendLittle(&cab, total, 4);
  AppendLittle(&cab, 0, 4);
  AppendLittle(&cab, kHeader + kFolder, 4);  // the first file entry
  AppendLittle(&cab, 0, 4);
  cab += std::string("\x03\x01", 2);  // version 1.3
  AppendLittle(&cab, 1, 2);                 // folders
  AppendLittle(&cab, 1, 2);                 // files
  AppendLittle(&cab, 0, 2);                 // flags
  AppendLittle(&cab, 0, 2);                 // set id
  AppendLittle(&cab, 0, 2);                 // index in the set
  AppendLittle(&cab, dataStart, 4);         // the folder's first data block
  AppendLittle(&cab, 1, 2);                 // data blocks
  AppendLittle(&cab, 0, 2);                 // no compression
  AppendLittle(&cab, data.size(), 4);       // the file's size
  AppendLittle(&cab, 0, 4);                 // its offset in the folder
  AppendLittle(&cab, 0, 2);                 // its folder
  // The same date as the upper half of kDosTime: 44 << 9 | 1 << 5 | 2.
  AppendLittle(&cab, 0x5822, 2);            // 2024-01-02
  AppendLittle(&cab, 0, 2);                 // 00:00
  AppendLittle(&cab, 0x20, 2);              // archive attribute
  cab += name + std::string(1, '\0');
  AppendLittle(&cab, 0, 4);            // no check sum
  // The data goes into a single block whose lengths have 2 bytes, so it must be shorter than 64
  // KiB. Stored data has the same length twice.
  AppendLittle(&cab, data.size(), 2);  // compressed bytes
  AppendLittle(&cab, data.size(), 2);  // uncompressed bytes
  return cab + data;
}
