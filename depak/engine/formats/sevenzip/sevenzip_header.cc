/*
 * Builds the byte strings of a 7z archive's metadata in memory and writes to no file itself. The
 * small Put functions append to a string that the caller owns, and the larger ones nest them, so
 * the order of the calls is the order of the bytes. SevenZipHeader puts the streams first and then
 * the files, both walking items in the same order, as a reader matches sizes, CRCs, names and
 * attributes by position alone. SevenZipEncodedHeader reuses the pack and unpack parts for a
 * header that was packed itself. SevenZipSignatureHeader takes the offset, size and CRC of
 * whichever header the caller put last.
 */
#include "depak/engine/formats/sevenzip/sevenzip_header.h"

#include <zlib.h>

namespace {

// Property IDs.
enum : uint8_t {
  kEnd = 0x00,
  kHeader = 0x01,
  kMainStreamsInfo = 0x04,
  kFilesInfo = 0x05,
  kPackInfo = 0x06,
  kUnpackInfo = 0x07,
  kSubStreamsInfo = 0x08,
  kSize = 0x09,
  kCrc = 0x0A,
  kFolder = 0x0B,
  kCodersUnpackSize = 0x0C,
  kNumUnpackStream = 0x0D,
  kEmptyStream = 0x0E,
  kEmptyFile = 0x0F,
  kName = 0x11,
  kMTime = 0x14,
  kAttributes = 0x15,
  kEncodedHeader = 0x17,
};

const uint8_t kLzma2Id = 0x21;
const uint8_t kCopyId = 0x00;
// Set in a coder's first byte when properties follow its ID. The low bits hold the ID's length, so
// LZMA2 gives 0x20 | 1 = 0x21 and Copy, which has no properties, a plain 1.
const uint8_t kCoderHasProperties = 0x20;

void PutLittleEndian(std::string *out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

// The format's UINT64: as many leading one bits in the first byte as bytes
// follow (little-endian), the first byte's remaining bits holding the top.
void PutNumber(std::string *out, uint64_t value) {
  // Each further byte adds 7 bits of room: 300 does not fit 7 bits but fits 14, so extra is 1, the
  // first byte is 0x80 | 300 >> 8 = 0x81, and 0x2C follows. From 2^56 up extra is 8 and the first
  // byte is 0xFF.
  int extra = 0;
  while (extra < 8 && value >> (7 * (extra + 1)) != 0) ++extra;
  uint8_t first = static_cast<uint8_t>(0xFF00 >> extra);
  // With extra at 8 the shift would be by 64 bits, which C++ leaves undefined, and the first byte
  // has no bits left to fill.
  if (extra < 8) first |= static_cast<uint8_t>(value >> (8 * extra));
  out->push_back(static_cast<char>(first));
  PutLittleEndian(out, value, extra);
}

// Bits from the first byte's highest down.
void PutBits(std::string *out, const std::vector<bool> &bits) {
  // The last byte is padded with zero bits: true, false, true gives the single byte 0xA0, and an
  // empty list gives no byte.
  for (size_t at = 0; at < bits.size(); at += 8) {
    uint8_t byte = 0;
    for (size_t bit = 0; bit < 8 && at + bit < bits.size(); ++bit)
      if (bits[at + bit]) byte |= static_cast<uint8_t>(0x80 >> bit);
    out->push_back(static_cast<char>(byte));
  }
}

// A property of FilesInfo: its ID, its size and its data.
void PutProperty(std::string *out, uint8_t id, const std::string &data) {
  out->push_back(static_cast<char>(id));
  PutNumber(out, data.size());
  out->append(data);
}

// "All defined" (1), or 0 and which are.
void PutDefined(std::string *out, const std::vector<bool> &defined) {
  bool all = true;
  for (bool one : defined) all = all && one;
  out->push_back(all ? 1 : 0);
  if (!all) PutBits(out, defined);
}

void PutPackInfo(std::string *out, uint64_t position, uint64_t packedSize) {
  out->push_back(kPackInfo);
  PutNumber(out, position);
  PutNumber(out, 1);
  out->push_back(kSize);
  PutNumber(out, packedSize);
  out->push_back(kEnd);
}

// One folder of one coder that unpacks to unpacked bytes, with their CRC when crc is given.
void PutUnpackInfo(std::string *out, const SevenZipFolder &folder, uint64_t unpacked,
                   const uint32_t *crc) {
  out->push_back(kUnpackInfo);
  out->push_back(kFolder);
  PutNumber(out, 1);
  out->push_back(0);  // not external
  PutNumber(out, 1);  // one coder, simple
  if (folder.lzma2) {
    out->push_back(static_cast<char>(kCoderHasProperties | 1));
    out->push_back(kLzma2Id);
    PutNumber(out, 1);
    out->push_back(static_cast<char>(folder.dictionaryByte));
  } else {
    out->push_back(1);
    out->push_back(kCopyId);
  }
  out->push_back(kCodersUnpackSize);
  PutNumber(out, unpacked);
  // The data's folder passes null, as PutStreams lists a CRC for each stream instead. A packed
  // header has no such list, so its one CRC goes here.
  if (crc) {
    out->push_back(kCrc);
    out->push_back(1);  // all defined
    PutLittleEndian(out, *crc, 4);
  }
  out->push_back(kEnd);
}

// Describes only the items with data; the empty ones are known from PutFiles alone. SevenZipHeader
// calls it just when some item has data, so streams is at least 1.
void PutStreams(std::string *out, const std::vector<SevenZipItem> &items,
                const SevenZipFolder &folder) {
  uint64_t unpacked = 0;
  size_t streams = 0;
  for (const SevenZipItem &item : items) {
    unpacked += item.size;
    streams += item.size > 0;
  }
  out->push_back(kMainStreamsInfo);
  // The packed stream starts right after the signature header.
  PutPackInfo(out, 0, folder.packedSize);
  PutUnpackInfo(out, folder, unpacked, nullptr);

  out->push_back(kSubStreamsInfo);
  out->push_back(kNumUnpackStream);
  PutNumber(out, streams);
  // Every stream's size but the last, which is what is left.
  out->push_back(kSize);
  // For sizes 5, 0, 7 and 9 streams is 3: 5 and 7 are written, and a reader gets the last as 21 -
  // 5 - 7 = 9 from the folder's unpacked size. The zero is skipped before given is raised, so it
  // takes no place.
  size_t given = 0;
  for (const SevenZipItem &item : items)
    if (item.size > 0 && ++given < streams) PutNumber(out, item.size);
  out->push_back(kCrc);
  out->push_back(1);  // all defined
  for (const SevenZipItem &item : items)
    if (item.size > 0) PutLittleEndian(out, item.crc, 4);
  out->push_back(kEnd);
  out->push_back(kEnd);
}

// An item without a time has a zero bit in the defined list and no eight bytes in the data, so the
// times are matched to items through those bits. When no item has a time the property is left out
// whole.
void PutTimes(std::string *out, const std::vector<SevenZipItem> &items, uint8_t id,
              SevenZipTime SevenZipItem::*time) {
  std::vector<bool> defined;
  for (const SevenZipItem &item : items) defined.push_back((item.*time).defined);
  bool any = false;
  for (bool one : defined) any = any || one;
  if (!any) return;
  std::string data;
  PutDefined(&data, defined);
  data.push_back(0);  // not external
  for (const SevenZipItem &item : items)
    if ((item.*time).defined) PutLittleEndian(&data, (item.*time).fileTime, 8);
  PutProperty(out, id, data);
}

void PutFiles(std::string *out, const std::vector<SevenZipItem> &items) {
  out->push_back(kFilesInfo);
  PutNumber(out, items.size());
  // emptyStream has a bit for each item, emptyFile only for those without data. A file of 5 bytes,
  // a folder and an empty file give 0, 1, 1 (0x60) and then 0, 1 (0x40); the zero bit in the
  // second list is what marks the folder.
  std::vector<bool> emptyStream;
  std::vector<bool> emptyFile;
  for (const SevenZipItem &item : items) {
    emptyStream.push_back(item.size == 0);
    if (item.size == 0) emptyFile.push_back(!item.folder);
  }
  if (!emptyFile.empty()) {
    std::string bits;
    PutBits(&bits, emptyStream);
    PutProperty(out, kEmptyStream, bits);
    bits.clear();
    PutBits(&bits, emptyFile);
    PutProperty(out, kEmptyFile, bits);
  }
  std::string names(1, '\0');  // not external
  // utf16Name has no terminator of its own, and the two zero bytes added here are all that parts
  // one name from the next.
  for (const SevenZipItem &item : items) names += item.utf16Name + std::string(2, '\0');
  PutProperty(out, kName, names);
  PutTimes(out, items, kMTime, &SevenZipItem::mtime);
  std::string attributes(1, 1);  // all defined
  attributes.push_back(0);       // not external
  for (const SevenZipItem &item : items) PutLittleEndian(&attributes, item.attributes, 4);
  PutProperty(out, kAttributes, attributes);
  out->push_back(kEnd);
}

}  // namespace

std::string SevenZipHeader(const std::vector<SevenZipItem> &items, const SevenZipFolder &folder) {
  // An archive of nothing has no header: libarchive's reader takes no empty one.
  if (items.empty()) return "";
  std::string header(1, static_cast<char>(kHeader));
  bool anyData = false;
  for (const SevenZipItem &item : items) anyData = anyData || item.size > 0;
  // When every item is empty the streams section is left out and folder is not looked at.
  if (anyData) PutStreams(&header, items, folder);
  PutFiles(&header, items);
  header.push_back(kEnd);
  return header;
}

std::string SevenZipEncodedHeader(uint64_t packPosition, const SevenZipFolder &folder,
                                  uint64_t headerSize, uint32_t headerCrc) {
  std::string encoded(1, static_cast<char>(kEncodedHeader));
  PutPackInfo(&encoded, packPosition, folder.packedSize);
  PutUnpackInfo(&encoded, folder, headerSize, &headerCrc);
  encoded.push_back(kEnd);
  return encoded;
}

std::string SevenZipSignatureHeader(uint64_t headerOffset, uint64_t headerSize,
                                    uint32_t headerCrc) {
  // These 8 + 8 + 4 = 20 bytes are built first because their own CRC goes in front of them: 8 + 4
  // + 20 makes the 32.
  std::string start;
  PutLittleEndian(&start, headerOffset, 8);
  PutLittleEndian(&start, headerSize, 8);
  PutLittleEndian(&start, headerCrc, 4);
  // The length is given because the literal holds a zero byte, where a plain C string would end.
  std::string signature("7z\xBC\xAF\x27\x1C\x00\x04", 8);
  PutLittleEndian(&signature, SevenZipCrc(0, start.data(), start.size()), 4);
  return signature + start;
}

uint32_t SevenZipCrc(uint32_t crc, const void *data, size_t size) {
  const Bytef *bytes = static_cast<const Bytef *>(data);
  uLong value = crc;
  while (size > 0) {
    // zlib takes a 32-bit length, so the data goes in parts of at most 1 GiB: 2.5 GiB takes three
    // calls, each carrying on the value of the last. With size 0 crc comes back unchanged and data
    // is not read.
    uInt part = size < (1u << 30) ? static_cast<uInt>(size) : (1u << 30);
    value = crc32(value, bytes, part);
    bytes += part;
    size -= part;
  }
  return static_cast<uint32_t>(value);
}
