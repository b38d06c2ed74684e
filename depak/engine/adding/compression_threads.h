// The threads that an archive's compressor gets, and the memory it takes
// with them: xz through libarchive's threaded filter, zstd through libzstd's
// workers, gzip through our own parallel deflate, zip by whole entries in
// parallel, 7z by LZMA2 blocks in parallel; the other formats compress in
// one thread.
#pragma once

#include <stdint.h>

struct WriteFormat;

// Bytes that format's compressor takes at level (-1 for the default) with
// threads threads; 0 for a format that never uses more than one.
uint64_t CompressionMemory(const WriteFormat &format, int level, int threads);

// The threads for format at level: wanted (0 for every usable core), lowered
// until CompressionMemory fits in bound; 1 for formats without threads.
int CompressionThreads(const WriteFormat &format, int level, int wanted, uint64_t bound);

// As above, with the process's own cores and memory bound (base as
// CompressionMemoryBound's).
int CompressionThreadsHere(const WriteFormat &format, int level, int wanted, uint64_t base);
