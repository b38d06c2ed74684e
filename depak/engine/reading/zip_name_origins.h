// What a zip's central directory says of each entry's name that libarchive
// does not pass on: the bytes as stored and the system that made the entry (DOS and Windows
// separate folders with a backslash). Read from the directory itself, which libarchive reads too:
// any zip whose directory is found, zip64 and encrypted ones included.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct ZipNameOrigin {
  std::string name;         // the bytes of the name field
  std::string unicodePath;  // Info-ZIP's Unicode path field (0x7075) when it is the name's
  uint64_t localOffset = 0;
  uint64_t size = 0;   // uncompressed, as the directory gives it
  uint8_t system = 0;  // the upper byte of "version made by"
};

// True for the systems whose archivers write "dir\file": MS-DOS (0),
// Windows NTFS (11) and VFAT (14).
bool BackslashSeparatesFolders(uint8_t system);

// What the central directory record (recordSize bytes, its name, extra and
// comment included) says of its entry's name.
ZipNameOrigin ZipOriginOfRecord(const char *record, size_t recordSize);

// The entries of the zip in the file open on fd (size bytes long), in the
// order of their local headers, which is the order libarchive reads them
// in; empty when no directory is found or it is damaged. comment gets the
// zip's own comment, from its end record.
std::vector<ZipNameOrigin> ReadZipNameOrigins(int fd, uint64_t size, std::string *comment);

// The bytes that stand for the entry's name: the Unicode path, else the name.
const std::string &StoredZipName(const ZipNameOrigin &origin);

// The key that finds an entry by its name whichever separator it was read
// with: every backslash a slash, no trailing slash.
std::string ZipNameKey(const std::string &name);
