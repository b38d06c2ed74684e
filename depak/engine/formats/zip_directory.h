// A zip file's central directory, read as the raw records that a zip update
// copies: only for the archives whose entries can be copied byte for byte
// (one disk, no zip64 record, each entry stored or deflated, or encrypted
// the traditional way or with WinZip AES where the reader allows it); any
// other archive is rewritten instead.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct ZipDirectoryEntry {
  std::string record;  // the central directory record, name, extra and comment included
  std::string name;    // as stored, bytes
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc = 0;
  uint32_t compressedSize = 0;
  uint32_t size = 0;
  uint32_t localOffset = 0;
};

// Little-endian fields of zip records.
uint16_t ZipField16(const char *at);
uint32_t ZipField32(const char *at);
void PutZipField16(char *at, uint16_t value);
void PutZipField32(char *at, uint32_t value);

const uint32_t kZipLocalSignature = 0x04034b50;
const uint32_t kZipCentralSignature = 0x02014b50;
const uint32_t kZipEndSignature = 0x06054b50;
const uint32_t kZipDescriptorSignature = 0x08074b50;
const size_t kZipLocalHeaderSize = 30;
const size_t kZipCentralHeaderSize = 46;
const size_t kZipEndSize = 22;
const size_t kZipCentralOffsetField = 42;
const uint16_t kZipHasDescriptor = 0x0008;
const uint16_t kZipEncrypted = 0x0001;

// The entries a reading takes: plain ones only (the checks that inflate
// entries' data), or encrypted ones too (copies, which take them as they are).
enum class ZipEntryKinds { kPlain, kEncryptedToo };

// Where one entry's record lies in the archive, found from its local header.
struct ZipEntryPlace {
  char local[kZipLocalHeaderSize];  // the local header's fixed fields
  uint64_t start = 0;               // where the local header starts
  uint64_t dataStart = 0;           // where the compressed data starts
  uint64_t end = 0;                 // where the record ends, its data descriptor included
};

// Reads the directory of the zip that starts at base in the file open on fd
// (size bytes long; its offsets count from base). False when it is not one
// that can be copied raw (not a zip, zip64, several disks, encryption that
// kinds refuses, another compression method, a directory too big or inconsistent), and
// then why says what. directoryOffset is where the directory starts, from base.
bool ReadZipDirectory(int fd, uint64_t size, uint64_t base, std::vector<ZipDirectoryEntry> *entries,
                      uint64_t *directoryOffset, std::string *why,
                      ZipEntryKinds kinds = ZipEntryKinds::kPlain);

// The directory's bytes as count records; false when they are not count
// well-formed records of entries that can be copied raw.
bool ParseZipDirectory(const std::string &bytes, size_t count,
                       std::vector<ZipDirectoryEntry> *entries, std::string *why,
                       ZipEntryKinds kinds = ZipEntryKinds::kPlain);

// True when the extra field of size bytes is a run of whole blocks (an id,
// a length, that many bytes), as readers take it apart; libarchive calls any
// other a damaged entry.
bool WellFormedZipExtra(const char *extra, size_t size);

// Reads size bytes at offset of fd whole; false when they cannot be.
bool ReadZipBytes(int fd, uint64_t offset, void *data, size_t size);

// Finds the record of entry in the zip open on fd; false when its local
// header's signature, name, method, descriptor or encryption flag, or (without
// a descriptor) CRC and sizes are not the directory's, when its extra field
// is not well formed, when its data
// descriptor (flag bit 3) does not repeat the directory's CRC and sizes, or
// when the record runs past limit (where the next record or the directory starts).
bool LocateZipEntry(int fd, const ZipDirectoryEntry &entry, uint64_t limit, ZipEntryPlace *place);
