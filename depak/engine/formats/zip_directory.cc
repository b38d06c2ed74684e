/*
 * Reads a zip's central directory into raw records and finds where an entry's bytes lie, refusing
 * whatever does not fit the layout it knows. ReadZipDirectory searches the tail of the file for
 * the end record, checks the directory's place and size, and hands its bytes to ParseZipDirectory.
 * LocateZipEntry then takes one parsed entry and holds the local header, name, extra field and
 * descriptor against it. No state is kept between calls, as each read names its own offset. The
 * directory readers give a reason in why; LocateZipEntry only answers true or false.
 */
#include "depak/engine/formats/zip_directory.h"

#include "depak/engine/system/file_io.h"

namespace {

// The end record is within the last 64 KB and 22 bytes (its comment is at most 64 KB).
const size_t kEndSearch = 0xffff + kZipEndSize;
// A directory larger than this is not read into memory: such an archive is rewritten.
const uint64_t kMostDirectoryBytes = 64ull << 20;
const uint32_t kZip64Locator = 0x07064b50;
const uint16_t kStrongEncryption = 0x0040;
const uint16_t kAesMethod = 99;  // WinZip AES: the real method is in the entry's extra field
// A 32-bit field with this value means that the real one is in a zip64 record, so it must not be
// used as a size or an offset.
const uint32_t kZip64Marker = 0xffffffff;

bool ReadAt(int fd, uint64_t offset, size_t size, std::string *bytes) {
  bytes->resize(size);
  return ReadZipBytes(fd, offset, &(*bytes)[0], size);
}

bool Refuse(std::string *why, const char *what) {
  *why = what;
  return false;
}

// Where the data descriptor that starts at at ends. Its signature is
// optional and its sizes 4 or 8 bytes: the form whose fields are the
// directory's is the one; with none of them, false.
bool DescriptorEnd(int fd, const ZipDirectoryEntry &entry, uint64_t at, uint64_t limit,
                   uint64_t *end) {
  // The longest form takes 24 bytes: signature 4, CRC 4, two sizes of 8. Near limit only the room
  // that is left is read, so bytes of the next record are not taken for a descriptor.
  char bytes[24] = {};
  uint64_t room = limit > at ? limit - at : 0;
  size_t size = room < sizeof bytes ? static_cast<size_t>(room) : sizeof bytes;
  if (!ReadZipBytes(fd, at, bytes, size)) return false;
  // The form with a signature is tried first. A CRC may happen to equal the signature, so when
  // that reading does not match, the bytes are tried again as a form without one.
  for (size_t skip : {size_t{4}, size_t{0}}) {
    if (skip == 4 && ZipField32(bytes) != kZipDescriptorSignature) continue;
    const char *fields = bytes + skip;
    if (skip + 12 <= size && ZipField32(fields) == entry.crc &&
        ZipField32(fields + 4) == entry.compressedSize && ZipField32(fields + 8) == entry.size) {
      *end = at + skip + 12;
      return true;
    }
    // Each 8-byte size is compared as two halves, low half first; the high halves must be zero
    // because the directory's sizes have 32 bits.
    if (skip + 20 <= size && ZipField32(fields) == entry.crc &&
        ZipField32(fields + 4) == entry.compressedSize && ZipField32(fields + 8) == 0 &&
        ZipField32(fields + 12) == entry.size && ZipField32(fields + 16) == 0) {
      *end = at + skip + 20;
      return true;
    }
  }
  return false;
}

// The local header says what the directory says of the entry: the same
// method, the same descriptor and encryption flags, and, without a
// descriptor, the same CRC and sizes (with one, each is zero or the same:
// libarchive's writer, for one, gives the size but not the CRC).
bool LocalHeaderAgrees(const char *local, const ZipDirectoryEntry &entry) {
  uint16_t flags = ZipField16(local + 6);
  const uint16_t kCompared = kZipHasDescriptor | kZipEncrypted | kStrongEncryption;
  if ((flags & kCompared) != (entry.flags & kCompared) || ZipField16(local + 8) != entry.method)
    return false;
  bool descriptor = (flags & kZipHasDescriptor) != 0;
  auto agrees = [descriptor](uint32_t given, uint32_t central) {
    return given == central || (descriptor && given == 0);
  };
  return agrees(ZipField32(local + 14), entry.crc) &&
         agrees(ZipField32(local + 18), entry.compressedSize) &&
         agrees(ZipField32(local + 22), entry.size);
}

}  // namespace

bool ReadZipBytes(int fd, uint64_t offset, void *data, size_t size) {
  char *bytes = static_cast<char *>(data);
  // One read may return fewer bytes than asked, so it goes on from where the last one stopped. A
  // result of zero or less fails the whole call, with the buffer perhaps partly filled; a size of
  // zero succeeds without reading.
  while (size > 0) {
    ssize_t got = ReadFileAt(fd, bytes, size, offset);
    if (got <= 0) return false;
    bytes += got;
    offset += static_cast<uint64_t>(got);
    size -= static_cast<size_t>(got);
  }
  return true;
}

uint16_t ZipField16(const char *at) {
  // Through unsigned char, since a plain char of 0x80 or more can be negative and would spread its
  // sign over the high byte.
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(at);
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t ZipField32(const char *at) {
  return static_cast<uint32_t>(ZipField16(at)) | static_cast<uint32_t>(ZipField16(at + 2)) << 16;
}

void PutZipField16(char *at, uint16_t value) {
  at[0] = static_cast<char>(value & 0xff);
  at[1] = static_cast<char>(value >> 8);
}

void PutZipField32(char *at, uint32_t value) {
  PutZipField16(at, static_cast<uint16_t>(value & 0xffff));
  PutZipField16(at + 2, static_cast<uint16_t>(value >> 16));
}

bool WellFormedZipExtra(const char *extra, size_t size) {
  // Each block is 4 bytes of id and length plus the data. With 9 bytes, a length of 5 leaves 0 and
  // passes, while a length of 6 makes a block of 10 that does not fit. One to three bytes left
  // over fail, and an empty field passes.
  while (size >= 4) {
    size_t block = 4 + ZipField16(extra + 2);
    if (block > size) return false;
    extra += block;
    size -= block;
  }
  return size == 0;
}

// Appends to entries without clearing it, and a refusal leaves the records parsed so far in place.
bool ParseZipDirectory(const std::string &bytes, size_t count,
                       std::vector<ZipDirectoryEntry> *entries, std::string *why,
                       ZipEntryKinds kinds) {
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    // at never passes the end of bytes, so the subtraction cannot wrap. The 46 fixed bytes must be
    // there before a field is read.
    if (bytes.size() - at < kZipCentralHeaderSize || ZipField32(&bytes[at]) != kZipCentralSignature)
      return Refuse(why, "a damaged central directory");
    const char *record = &bytes[at];
    // Name, extra field and comment follow the fixed part: sizes of 5, 9 and 0 make a record of 60
    // bytes.
    size_t length = kZipCentralHeaderSize + ZipField16(record + 28) + ZipField16(record + 30) +
                    ZipField16(record + 32);
    if (bytes.size() - at < length) return Refuse(why, "a damaged central directory");
    ZipDirectoryEntry entry;
    entry.record.assign(record, length);
    entry.name.assign(record + kZipCentralHeaderSize, ZipField16(record + 28));
    entry.flags = ZipField16(record + 8);
    entry.method = ZipField16(record + 10);
    entry.crc = ZipField32(record + 16);
    entry.compressedSize = ZipField32(record + 20);
    entry.size = ZipField32(record + 24);
    entry.localOffset = ZipField32(record + kZipCentralOffsetField);
    if (ZipField16(record + 34) != 0) return Refuse(why, "several disks");
    if (entry.compressedSize == kZip64Marker || entry.size == kZip64Marker ||
        entry.localOffset == kZip64Marker)
      return Refuse(why, "zip64 entries");
    if (!WellFormedZipExtra(record + kZipCentralHeaderSize + entry.name.size(),
                            ZipField16(record + 30)))
      return Refuse(why, "a damaged extra field");
    bool encrypted = entry.flags & (kZipEncrypted | kStrongEncryption);
    // Strong encryption is refused for both kinds; other encryption only when the caller wants
    // plain entries.
    if (encrypted && (kinds == ZipEntryKinds::kPlain || (entry.flags & kStrongEncryption)))
      return Refuse(why, "encrypted entries");
    if (entry.method != 0 && entry.method != 8 && !(encrypted && entry.method == kAesMethod))
      return Refuse(why, "a compression method other than deflate");
    entries->push_back(std::move(entry));
    at += length;
  }
  // Bytes left over after count records mean that the end record's count and size disagree.
  return at == bytes.size() || Refuse(why, "a damaged central directory");
}

bool ReadZipDirectory(int fd, uint64_t size, uint64_t base, std::vector<ZipDirectoryEntry> *entries,
                      uint64_t *directoryOffset, std::string *why, ZipEntryKinds kinds) {
  if (size < kZipEndSize) return Refuse(why, "not a zip");
  size_t tailSize = size < kEndSearch ? static_cast<size_t>(size) : kEndSearch;
  std::string tail;
  if (!ReadAt(fd, size - tailSize, tailSize, &tail)) return Refuse(why, "an unreadable end");
  // One past the last place where an end record fits, because the loop steps down before it looks.
  // In a file of 100 bytes the first try is at 78, and the search goes back from there.
  size_t end = tailSize - kZipEndSize + 1;
  do {
    --end;
  } while (end > 0 && ZipField32(&tail[end]) != kZipEndSignature);
  // The loop also stops at 0 without a match, so the signature is checked once more.
  if (ZipField32(&tail[end]) != kZipEndSignature) return Refuse(why, "not a zip");
  const char *record = &tail[end];
  uint64_t endOffset = size - tailSize + end;
  // The zip64 locator is 20 bytes long and stands right before the end record.
  if (end >= 20 && ZipField32(&tail[end - 20]) == kZip64Locator) return Refuse(why, "zip64");
  if (ZipField16(record + 4) != 0 || ZipField16(record + 6) != 0 ||
      ZipField16(record + 8) != ZipField16(record + 10))
    return Refuse(why, "several disks");
  size_t count = ZipField16(record + 10);
  uint64_t directorySize = ZipField32(record + 12);
  *directoryOffset = ZipField32(record + 16);
  if (count == 0xffff || directorySize == kZip64Marker || *directoryOffset == kZip64Marker)
    return Refuse(why, "zip64");
  // The directory must run right up to the end record: with base 0, offset 1000 and size 120, that
  // record has to be at 1120.
  if (base + *directoryOffset + directorySize != endOffset)
    return Refuse(why, "a central directory that is not where the end says");
  // Checked before the read, which first makes a buffer of this size.
  if (directorySize > kMostDirectoryBytes) return Refuse(why, "a very large central directory");
  std::string directory;
  if (!ReadAt(fd, base + *directoryOffset, static_cast<size_t>(directorySize), &directory))
    return Refuse(why, "an unreadable central directory");
  entries->clear();
  return ParseZipDirectory(directory, count, entries, why, kinds);
}

bool LocateZipEntry(int fd, const ZipDirectoryEntry &entry, uint64_t limit, ZipEntryPlace *place) {
  uint64_t at = entry.localOffset;
  // The header is read straight into place, so place may be partly filled when the answer is
  // false.
  if (!ReadZipBytes(fd, at, place->local, sizeof place->local) ||
      ZipField32(place->local) != kZipLocalSignature)
    return false;
  uint16_t nameSize = ZipField16(place->local + 26);
  std::string localName(nameSize, '\0');
  if (!ReadZipBytes(fd, at + kZipLocalHeaderSize, &localName[0], localName.size()) ||
      localName != entry.name || !LocalHeaderAgrees(place->local, entry))
    return false;
  std::string extra(ZipField16(place->local + 28), '\0');
  if (!ReadZipBytes(fd, at + kZipLocalHeaderSize + nameSize, &extra[0], extra.size()) ||
      !WellFormedZipExtra(extra.data(), extra.size()))
    return false;
  place->start = at;
  // Uses the local header's own extra size, which may differ from the directory's. An entry at 100
  // with a name of 5 and an extra field of 9 has its data at 144; 50 compressed bytes then end at
  // 194, and a 16-byte descriptor moves the end to 210.
  place->dataStart = at + kZipLocalHeaderSize + nameSize + extra.size();
  uint64_t dataEnd = place->dataStart + entry.compressedSize;
  place->end = dataEnd;
  if ((entry.flags & kZipHasDescriptor) && !DescriptorEnd(fd, entry, dataEnd, limit, &place->end))
    return false;
  return place->end <= limit;
}
