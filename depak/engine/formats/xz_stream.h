// A tar.xz stream made by liblzma's own threaded encoder rather than through
// libarchive's filter, whose close compresses every block still held by a
// thread before it lets go: here a request to stop ends the wait for the
// threads, and a dropped stream ends them at once, so a cancelled add stops
// within moments. The stream is the one libarchive
// writes (the level's preset, CRC64, liblzma's default block size), and its
// output leaves from the caller's thread.
#pragma once

#include <lzma.h>
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "depak/engine/formats/stream_compressor.h"

// The threaded encoder's options for preset level with threads threads:
// false when liblzma has no such preset. filters must hold two entries.
bool XzStreamOptions(int level, int threads, lzma_options_lzma *preset, lzma_filter *filters,
                     lzma_mt *options);

class XzStream : public StreamCompressor {
 public:
  // level: xz's preset, 0 to 9.
  XzStream(int level, int threads, Sink sink);
  ~XzStream() override;  // stops the threads without waiting for their blocks
  XzStream(const XzStream &) = delete;
  XzStream &operator=(const XzStream &) = delete;

  void Write(const void *data, size_t size) override;
  bool Finish() override;

 private:
  // Runs liblzma until it has taken the input (and, with end, ended the stream).
  void Compress(const void *data, size_t size, lzma_action action);

  lzma_stream stream_ = LZMA_STREAM_INIT;
  Sink sink_;
  std::vector<uint8_t> output_;
  bool failed_ = false;
};
