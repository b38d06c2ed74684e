#include "fuzz/handmade_seeds.h"

#include <stdint.h>
#include <zlib.h>

namespace {

void Little(std::string *out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint32_t Crc32(const std::string &bytes) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef *>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// A RAR 4 block: its CRC16 (the low half of the CRC32 of the rest), then
// the rest, from the type on.
std::string Rar4Block(const std::string &rest) {
  std::string block;
  Little(&block, Crc32(rest) & 0xFFFF, 2);
  return block + rest;
}

// A type, flags and the block's whole size (its 2-byte CRC included), then fields.
std::string Rar4Rest(int type, int flags, const std::string &fields) {
  std::string rest(1, static_cast<char>(type));
  Little(&rest, static_cast<uint64_t>(flags), 2);
  Little(&rest, 2 + 1 + 2 + 2 + fields.size(), 2);
  return rest + fields;
}

const uint32_t kDosTime = (44u << 25) | (1u << 21) | (2u << 16);  // 2024-01-02 00:00

}  // namespace

std::string Rar4WithStoredFile(const std::string &name, const std::string &data) {
  std::string archive("Rar!\x1a\x07\x00", 7);
  archive += Rar4Block(Rar4Rest(0x73, 0, std::string(6, '\0')));
  std::string file;
  Little(&file, data.size(), 4);  // packed size
  Little(&file, data.size(), 4);  // unpacked size
  file.push_back(3);              // made on Unix
  Little(&file, Crc32(data), 4);
  Little(&file, kDosTime, 4);
  file.push_back(20);    // version needed
  file.push_back(0x30);  // stored
  Little(&file, name.size(), 2);
  Little(&file, 0100644, 4);
  // 0x8000: the block is followed by data of the packed size.
  archive += Rar4Block(Rar4Rest(0x74, 0x8000, file + name)) + data;
  return archive + Rar4Block(Rar4Rest(0x7B, 0x4000, ""));
}

std::string CabWithStoredFile(const std::string &name, const std::string &data) {
  const uint32_t kHeader = 36, kFolder = 8;
  uint32_t fileEntry = 16 + static_cast<uint32_t>(name.size()) + 1;
  uint32_t dataStart = kHeader + kFolder + fileEntry;
  uint32_t total = dataStart + 8 + static_cast<uint32_t>(data.size());
  std::string cab = "MSCF";
  Little(&cab, 0, 4);
  Little(&cab, total, 4);
  Little(&cab, 0, 4);
  Little(&cab, kHeader + kFolder, 4);  // the first file entry
  Little(&cab, 0, 4);
  cab += std::string("\x03\x01", 2);  // version 1.3
  Little(&cab, 1, 2);                 // folders
  Little(&cab, 1, 2);                 // files
  Little(&cab, 0, 2);                 // flags
  Little(&cab, 0, 2);                 // set id
  Little(&cab, 0, 2);                 // index in the set
  Little(&cab, dataStart, 4);         // the folder's first data block
  Little(&cab, 1, 2);                 // data blocks
  Little(&cab, 0, 2);                 // no compression
  Little(&cab, data.size(), 4);       // the file's size
  Little(&cab, 0, 4);                 // its offset in the folder
  Little(&cab, 0, 2);                 // its folder
  Little(&cab, 0x5822, 2);            // 2024-01-02
  Little(&cab, 0, 2);                 // 00:00
  Little(&cab, 0x20, 2);              // archive attribute
  cab += name + std::string(1, '\0');
  Little(&cab, 0, 4);            // no check sum
  Little(&cab, data.size(), 2);  // compressed bytes
  Little(&cab, data.size(), 2);  // uncompressed bytes
  return cab + data;
}
