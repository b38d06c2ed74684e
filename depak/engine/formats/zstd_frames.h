// A tar.zst stream written with libzstd itself rather than through
// libarchive's filter, whose frames carry no content check sum: here every
// frame ends with zstd's check sum (a reader then finds damage that still
// decodes), and libzstd's own workers compress it in threads, as zstd -T
// does. The output leaves from the caller's thread.
#pragma once

#include <stddef.h>

#include <vector>

#include "depak/engine/formats/stream_compressor.h"

struct ZSTD_CCtx_s;

class ZstdFrames : public StreamCompressor {
 public:
  // level: zstd's; threads: 1 to compress in the caller's thread. The
  // workers are started here, with signals blocked.
  ZstdFrames(int level, int threads, Sink sink);
  ~ZstdFrames() override;
  ZstdFrames(const ZstdFrames &) = delete;
  ZstdFrames &operator=(const ZstdFrames &) = delete;

  void Write(const void *data, size_t size) override;
  bool Finish() override;

 private:
  // Runs libzstd until it has taken the input (and, with end, ended the frame).
  void Compress(const void *data, size_t size, bool end);

  ZSTD_CCtx_s *context_;
  Sink sink_;
  std::vector<unsigned char> output_;
  bool failed_ = false;
};
