// One gzip member made by several threads, as a single-threaded gzip would
// read it: the input is cut into fixed blocks, each deflated on its own but
// primed with the 32 KB before it (so the size stays close to one stream's),
// ended by a sync flush so that the pieces join into one deflate stream; the
// blocks' CRCs are combined for the trailer. The output leaves in order,
// always from the caller's thread.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <zlib.h>

#include <vector>

#include "depak/engine/formats/stream_compressor.h"
#include "depak/engine/threads/ordered_blocks.h"

// The memory that ParallelGzip takes with threads threads.
uint64_t ParallelGzipMemory(int threads);

class ParallelGzip : public StreamCompressor {
 public:
  // level: zlib's 0 to 9, or -1 for its default; the output goes to sink.
  ParallelGzip(int level, int threads, Sink sink);
  ~ParallelGzip() override;  // stops the threads
  ParallelGzip(const ParallelGzip &) = delete;
  ParallelGzip &operator=(const ParallelGzip &) = delete;

  void Write(const void *data, size_t size) override;
  // Deflates the rest and writes the trailer.
  bool Finish() override;

 private:
  struct Block {
    std::vector<unsigned char> input;
    std::vector<unsigned char> dictionary;  // the 32 KB of input before this block
    std::vector<unsigned char> output;
    bool last = false;
    uLong crc = 0;
  };

  static bool Deflate(z_stream *stream, Block *block);
  void Submit(bool last);
  // Hands finished blocks to the sink in order, until no more than keep are
  // left unwritten.
  void WriteOut(size_t keep);

  size_t maxPending_;
  Sink sink_;
  std::vector<unsigned char> current_;
  std::vector<unsigned char> tail_;  // the last 32 KB submitted
  bool headerWritten_ = false;
  bool failed_ = false;
  uLong crc_ = 0;
  uint64_t inputSize_ = 0;
  OrderedBlocks<Block> blocks_;
};
