// Zips built byte by byte, for tests that damage one field of one record:
// the layout says where each entry's local header, data, descriptor and
// central record are.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

struct ZipFixtureEntry {
  std::string name;  // a folder's ends in '/'
  std::string data;
  uint16_t method = 8;  // 0 stored, 8 deflated (raw deflate; any other is stored as given)
  bool descriptor =
      false;  // flag bit 3: no CRC or sizes in the local header, a descriptor after the data
  std::string trailing;  // bytes after the compressed data, counted in its compressed size
  uint8_t system = 3;    // "made by": 3 Unix (a mode in the attributes), 0 DOS, 11 NTFS, 14 VFAT
  bool utf8 = false;     // flag bit 11: the name is UTF-8
};

struct ZipFixtureLayout {
  size_t local;       // the local header
  size_t data;        // the compressed data
  size_t descriptor;  // the data descriptor, with its signature (when there is one)
  size_t central;     // the central directory record
  size_t compressedSize;
};

// Offsets of fields in the local header and the central record.
const size_t kLocalFlags = 6, kLocalMethod = 8, kLocalCrc = 14, kLocalCompressedSize = 18,
             kLocalSize = 22, kLocalNameSize = 26;
const size_t kCentralFlags = 8, kCentralMethod = 10, kCentralCrc = 16, kCentralCompressedSize = 20,
             kCentralSize = 24, kCentralLocalOffset = 42;

// The zip of entries, in their order; layout (when given) gets one item for each.
std::string BuildZip(const std::vector<ZipFixtureEntry> &entries,
                     std::vector<ZipFixtureLayout> *layout = nullptr,
                     const std::string &comment = "");

// Little-endian fields in bytes.
uint32_t GetZipField(const std::string &bytes, size_t at, int size);
void SetZipField(std::string *bytes, size_t at, int size, uint32_t value);
