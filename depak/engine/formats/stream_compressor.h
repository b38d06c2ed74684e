// A compressor of our own between libarchive's writer (which then writes the
// plain tar) and the archive's file: our parallel gzip, or zstd frames with
// check sums. Its output leaves from the caller's thread, in order.
#pragma once

#include <stddef.h>

#include <functional>

class StreamCompressor {
 public:
  using Sink = std::function<void(const void *data, size_t size)>;

  virtual ~StreamCompressor() = default;  // what was not finished is dropped
  virtual void Write(const void *data, size_t size) = 0;
  // Compresses the rest and ends the stream; false when compression failed
  // (for want of memory) at any point, and then the output is unusable.
  virtual bool Finish() = 0;
};
