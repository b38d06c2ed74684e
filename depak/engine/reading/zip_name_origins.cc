/*
 * Finds a zip's central directory from the end of the file, reads it whole into memory and turns
 * each record into a ZipNameOrigin. ReadZipNameOrigins calls FindDirectory for the place and the
 * count, then ZipOriginOfRecord for each record, whose extra fields may replace the 32-bit values
 * or add a Unicode path. A record that does not fit makes the whole result empty, so callers get
 * no partial list.
 */
#include "depak/engine/reading/zip_name_origins.h"

#include <zlib.h>

#include <algorithm>

#include "depak/engine/formats/zip_directory.h"

namespace {

// The end record's comment length has 16 bits, so the record cannot start further than this from
// the end of the file.
const size_t kEndSearch = 0xffff + kZipEndSize;
// The directory is read into memory in one piece, so its claimed length is bounded first.
const uint64_t kMostDirectoryBytes = 64ull << 20;
const uint32_t kZip64Locator = 0x07064b50;
const uint32_t kZip64End = 0x06064b50;
const uint16_t kZip64Extra = 0x0001;
const uint16_t kUnicodePathExtra = 0x7075;
const uint32_t kMarker32 = 0xffffffff;

uint64_t Field64(const char *at) {
  return static_cast<uint64_t>(ZipField32(at)) | static_cast<uint64_t>(ZipField32(at + 4)) << 32;
}

bool ReadAt(int fd, uint64_t offset, size_t size, std::string *bytes) {
  bytes->resize(size);
  return size == 0 || ReadZipBytes(fd, offset, &(*bytes)[0], size);
}

// Where the directory lies and how many records it holds, from the end
// record (and the zip64 end record when the end record points to one).
bool FindDirectory(int fd, uint64_t size, uint64_t *start, uint64_t *length, uint64_t *count,
                   std::string *comment) {
  if (size < kZipEndSize) return false;
  size_t tailSize = size < kEndSearch ? static_cast<size_t>(size) : kEndSearch;
  std::string tail;
  if (!ReadAt(fd, size - tailSize, tailSize, &tail)) return false;
  // One past the last place where a whole end record fits, because the loop steps back before it
  // looks. It stops at the signature or at 0, so the test after it tells the two apart.
  size_t end = tailSize - kZipEndSize + 1;
  do {
    --end;
  } while (end > 0 && ZipField32(&tail[end]) != kZipEndSignature);
  if (ZipField32(&tail[end]) != kZipEndSignature) return false;
  uint64_t endOffset = size - tailSize + end;
  size_t commentSize = ZipField16(&tail[end + 20]);
  // A comment that runs past the file is left empty, yet the directory is still read.
  if (end + kZipEndSize + commentSize <= tailSize)
    comment->assign(&tail[end + kZipEndSize], commentSize);
  *count = ZipField16(&tail[end + 10]);
  *length = ZipField32(&tail[end + 12]);
  // The zip64 locator has 20 bytes and lies directly before the end record; the 64-bit offset at
  // its byte 8 leads to the zip64 end record.
  if (end >= 20 && ZipField32(&tail[end - 20]) == kZip64Locator) {
    std::string record;
    uint64_t at = Field64(&tail[end - 20 + 8]);
    if (at > size || !ReadAt(fd, at, 56, &record) || ZipField32(record.data()) != kZip64End)
      return false;
    *count = Field64(&record[32]);
    *length = Field64(&record[40]);
    // With zip64, the directory is followed by this record, so the start is counted back from
    // here.
    endOffset = at;
  }
  // Counted back from the end records, as libarchive does, so that a zip
  // behind a prefix (a self-extracting program) is read the same way.
  if (*length > endOffset || *length > kMostDirectoryBytes) return false;
  *start = endOffset - *length;
  return true;
}

// The zip64 field's values that stand for the 32-bit fields set to all ones.
void ReadZip64Field(const char *data, size_t dataSize, const char *record, ZipNameOrigin *origin) {
  // The field holds only the values whose 32-bit form is all ones, in a fixed order. With all
  // three marked, the size is read at 0, the compressed size passed over at 8 and the offset read
  // at 16; with only the offset marked, it is read at 0.
  size_t used = 0;
  if (ZipField32(record + 24) == kMarker32 && used + 8 <= dataSize) {
    origin->size = Field64(data + used);
    used += 8;
  }
  if (ZipField32(record + 20) == kMarker32) used += 8;
  if (ZipField32(record + kZipCentralOffsetField) == kMarker32 && used + 8 <= dataSize)
    origin->localOffset = Field64(data + used);
}

// The Unicode path field: version 1, the CRC-32 of the name field it stands
// for, the path in UTF-8. One whose CRC is not the name's is out of date, and
// libarchive passes it over too.
void ReadUnicodePath(const char *data, size_t dataSize, ZipNameOrigin *origin) {
  if (dataSize < 5 || data[0] != 1) return;
  uLong crc = crc32(0, reinterpret_cast<const Bytef *>(origin->name.data()),
                    static_cast<uInt>(origin->name.size()));
  if (crc == ZipField32(data + 1)) origin->unicodePath.assign(data + 5, dataSize - 5);
}

void ReadExtraFields(const char *extra, size_t extraSize, const char *record,
                     ZipNameOrigin *origin) {
  for (size_t at = 0; at + 4 <= extraSize;) {
    uint16_t id = ZipField16(extra + at);
    size_t dataSize = ZipField16(extra + at + 2);
    const char *data = extra + at + 4;
    // A field that claims more than is left ends the walk; what earlier fields gave is kept.
    if (at + 4 + dataSize > extraSize) return;
    if (id == kZip64Extra) ReadZip64Field(data, dataSize, record, origin);
    if (id == kUnicodePathExtra) ReadUnicodePath(data, dataSize, origin);
    at += 4 + dataSize;
  }
}

}  // namespace

bool BackslashSeparatesFolders(uint8_t system) {
  return system == 0 || system == 11 || system == 14;
}

ZipNameOrigin ZipOriginOfRecord(const char *record, size_t recordSize) {
  ZipNameOrigin origin;
  // A record too short for its own lengths gives an origin with an empty name and zeros.
  if (recordSize < kZipCentralHeaderSize) return origin;
  size_t nameSize = ZipField16(record + 28);
  size_t extraSize = ZipField16(record + 30);
  if (kZipCentralHeaderSize + nameSize + extraSize > recordSize) return origin;
  origin.name.assign(record + kZipCentralHeaderSize, nameSize);
  origin.system = static_cast<uint8_t>(record[5]);
  origin.size = ZipField32(record + 24);
  origin.localOffset = ZipField32(record + kZipCentralOffsetField);
  // Comes after the name and the 32-bit values are set: the Unicode path is checked against the
  // name's CRC, and zip64 values overwrite the others.
  ReadExtraFields(record + kZipCentralHeaderSize + nameSize, extraSize, record, &origin);
  return origin;
}

const std::string &StoredZipName(const ZipNameOrigin &origin) {
  return origin.unicodePath.empty() ? origin.name : origin.unicodePath;
}

// The comment may be filled even when the list comes back empty, since it is taken before the
// directory is checked.
std::vector<ZipNameOrigin> ReadZipNameOrigins(int fd, uint64_t size, std::string *comment) {
  std::vector<ZipNameOrigin> origins;
  uint64_t start = 0, length = 0, count = 0;
  std::string directory;
  comment->clear();
  if (!FindDirectory(fd, size, &start, &length, &count, comment) ||
      !ReadAt(fd, start, static_cast<size_t>(length), &directory))
    return origins;
  // A count that is too high ends in an empty result, not an endless loop, as each turn needs a
  // whole record. at never passes the directory's size, so the subtractions cannot wrap.
  for (size_t at = 0; origins.size() < count;) {
    if (directory.size() - at < kZipCentralHeaderSize ||
        ZipField32(&directory[at]) != kZipCentralSignature)
      return {};
    const char *record = &directory[at];
    size_t recordSize = kZipCentralHeaderSize + ZipField16(record + 28) + ZipField16(record + 30) +
                        ZipField16(record + 32);
    if (directory.size() - at < recordSize) return {};
    origins.push_back(ZipOriginOfRecord(record, recordSize));
    at += recordSize;
  }
  // The directory need not follow the order of the local headers; records with equal offsets keep
  // their directory order.
  std::stable_sort(
      origins.begin(), origins.end(),
      [](const ZipNameOrigin &a, const ZipNameOrigin &b) { return a.localOffset < b.localOffset; });
  return origins;
}

// For example, "dir\sub\" and "dir/sub" both give "dir/sub", and "/" gives an empty key.
std::string ZipNameKey(const std::string &name) {
  std::string key = name;
  std::replace(key.begin(), key.end(), '\\', '/');
  while (!key.empty() && key.back() == '/') key.pop_back();
  return key;
}
