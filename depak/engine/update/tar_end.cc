#include "depak/engine/update/tar_end.h"

#include <errno.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "depak/engine/system/file_io.h"

namespace {

const uint64_t kBlock = 512;
// A pax header's records are read to see whether one sets a size; larger ones are not trusted.
const uint64_t kPaxLimit = 1024 * 1024;

bool ReadWhole(int fd, uint64_t at, char *buffer, size_t size) {
  while (size > 0) {
    ssize_t got = ReadFileAt(fd, buffer, size, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buffer += got;
    size -= static_cast<size_t>(got);
    at += static_cast<uint64_t>(got);
  }
  return true;
}

bool IsZero(const char *block) {
  return std::all_of(block, block + kBlock, [](char byte) { return byte == 0; });
}

// An octal field: digits after optional spaces, up to a space or NUL.
bool ParseOctal(const char *field, size_t length, uint64_t *value) {
  size_t i = 0;
  while (i < length && field[i] == ' ') ++i;
  *value = 0;
  bool digits = false;
  for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i) {
    if (*value >> 60) return false;
    *value = *value * 8 + static_cast<uint64_t>(field[i] - '0');
    digits = true;
  }
  for (; i < length; ++i)
    if (field[i] != ' ' && field[i] != 0) return false;
  return digits;
}

// The size field: octal, or base-256 when its first byte has the high bit set.
bool ParseSize(const char *field, uint64_t *value) {
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(field);
  if (!(bytes[0] & 0x80)) return ParseOctal(field, 12, value);
  if (bytes[0] != 0x80) return false;  // negative, or beyond 64 bits
  *value = 0;
  for (int i = 1; i < 12; ++i) {
    if (*value >> 56) return false;
    *value = (*value << 8) | bytes[i];
  }
  return true;
}

bool ChecksumHolds(const char *block) {
  uint64_t stored = 0;
  if (!ParseOctal(block + 148, 8, &stored)) return false;
  uint64_t sum = 0;
  for (uint64_t i = 0; i < kBlock; ++i)
    sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(block[i]);
  return sum == stored;
}

bool HasNoData(char type) { return strchr("123456", type) != nullptr; }
// A pax global header ('g') is not plain: its values hold for every entry
// after it, the appended ones too, where a rewrite drops it.
bool IsPax(char type) { return type == 'x'; }
bool IsPlainKind(char type) {
  return type == '0' || type == 0 || type == '7' || HasNoData(type) || IsPax(type) || type == 'L' ||
         type == 'K';
}

// A pax header that sets the size of what follows would make the size field a lie.
bool SetsSize(int fd, uint64_t at, uint64_t size) {
  if (size > kPaxLimit) return true;
  std::string records(static_cast<size_t>(size), '\0');
  if (!ReadWhole(fd, at, &records[0], records.size())) return true;
  return records.find(" size=") != std::string::npos;
}

}  // namespace

bool FindTarEnd(int fd, uint64_t size, TarEnd *end) {
  char block[kBlock];
  uint64_t at = 0;
  for (;;) {
    if (size - at < kBlock || !ReadWhole(fd, at, block, kBlock)) return false;
    if (IsZero(block)) break;
    uint64_t dataSize = 0;
    char type = block[156];
    if (!ChecksumHolds(block) || !IsPlainKind(type) || !ParseSize(block + 124, &dataSize))
      return false;
    // Links, devices and folders carry no data here; one that claims some is in doubt.
    if (HasNoData(type) && dataSize != 0) return false;
    uint64_t padded = (dataSize + kBlock - 1) / kBlock * kBlock;
    if (padded < dataSize || size - at - kBlock < padded) return false;
    if (IsPax(type) && SetsSize(fd, at + kBlock, dataSize)) return false;
    at += kBlock + padded;
  }
  if (size - at < 2 * kBlock || !ReadWhole(fd, at + kBlock, block, kBlock) || !IsZero(block))
    return false;
  uint64_t tail = size - at - 2 * kBlock;
  if (tail > kTarTailLimit) return false;
  end->at = at;
  end->fileSize = size;
  end->tail.resize(static_cast<size_t>(tail));
  return tail == 0 || ReadWhole(fd, at + 2 * kBlock, end->tail.data(), end->tail.size());
}
