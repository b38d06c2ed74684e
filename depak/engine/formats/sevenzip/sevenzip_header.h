// The header of a 7z archive as the 7z format describes it: one folder (a
// single coder, LZMA2 or Copy) whose unpacked stream holds the data of every
// item with data in order, the items' sizes and CRCs, their names in
// UTF-16LE, modification times, attributes, and which of them are empty files or
// folders; the small header that stands for it once it is packed itself; and
// the signature header at the file's start that points to either.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

struct SevenZipTime {
  bool defined = false;
  uint64_t fileTime = 0;  // 100 ns units since 1601, as Windows counts
};

struct SevenZipItem {
  std::string utf16Name;  // UTF-16LE, no terminator
  uint64_t size = 0;      // 0: an empty stream (an empty file or a folder)
  uint32_t crc = 0;
  bool folder = false;
  uint32_t attributes = 0;
  SevenZipTime mtime;
};

struct SevenZipFolder {
  bool lzma2 = true;            // false: stored (Copy)
  uint8_t dictionaryByte = 0;   // LZMA2's one byte of properties
  uint64_t packedSize = 0;
};

// The header for items (whose data, packed as folder says, starts right
// after the signature header); empty for no items.
std::string SevenZipHeader(const std::vector<SevenZipItem> &items, const SevenZipFolder &folder);

// The header that stands for a header of headerSize bytes with CRC headerCrc
// packed as folder says (kEncodedHeader), its packed bytes packPosition
// bytes after the signature header.
std::string SevenZipEncodedHeader(uint64_t packPosition, const SevenZipFolder &folder,
                                  uint64_t headerSize, uint32_t headerCrc);

// The 32-byte signature header for a header of headerSize bytes with CRC
// headerCrc that starts headerOffset bytes after it.
std::string SevenZipSignatureHeader(uint64_t headerOffset, uint64_t headerSize,
                                    uint32_t headerCrc);

// The CRC-32 of the format (zlib's), carried on from crc (0 to start).
uint32_t SevenZipCrc(uint32_t crc, const void *data, size_t size);

// The size of the signature header, where the packed data starts.
const uint64_t kSevenZipSignatureHeaderSize = 32;
