// Where an uncompressed tar ends, found by walking its headers: the place
// where new entries can go in place of its end marker (tar_append.h).
#pragma once

#include <stdint.h>

#include <vector>

struct TarEnd {
  uint64_t at = 0;         // the first of the two zero blocks that end the archive
  uint64_t fileSize = 0;   // the file's size when it was walked
  std::vector<char> tail;  // the bytes after the two zero blocks, to be put back on failure
};

// The most that may follow the end marker: it is held in memory to be restored.
const uint64_t kTarTailLimit = 1024 * 1024;

// Walks the tar in fd (size bytes) header by header, each with its checksum
// checked, to its end marker. False for anything in doubt: a bad checksum, a
// kind of header that is not plain (a pax global header among them), a size that a pax header overrides, a
// short file, no second zero block, or more than kTarTailLimit after it.
bool FindTarEnd(int fd, uint64_t size, TarEnd *end);
