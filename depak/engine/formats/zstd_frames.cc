#include "depak/engine/formats/zstd_frames.h"

#include <zstd.h>

#include "depak/engine/system/blocked_signals.h"

namespace {

const int kJobSize = 2 << 20;

}  // namespace

ZstdFrames::ZstdFrames(int level, int threads, Sink sink)
    : context_(ZSTD_createCCtx()), sink_(std::move(sink)), output_(ZSTD_CStreamOutSize()) {
  failed_ = context_ == nullptr ||
            ZSTD_isError(ZSTD_CCtx_setParameter(context_, ZSTD_c_compressionLevel, level)) ||
            ZSTD_isError(ZSTD_CCtx_setParameter(context_, ZSTD_c_checksumFlag, 1));
  // A libzstd built without threads refuses workers: it then compresses alone.
  // Its jobs would be four windows long (8 MB at level 3): a tree of 100 MB
  // then kept the workers waiting for whole jobs as it was read, and the
  // last ones were compressed after the reading. Jobs of 2 MB halve the
  // time at a cost under 0.1% in size (doc/BENCHMARKS-archive.md).
  if (!failed_ && threads > 1 &&
      !ZSTD_isError(ZSTD_CCtx_setParameter(context_, ZSTD_c_nbWorkers, threads)))
    ZSTD_CCtx_setParameter(context_, ZSTD_c_jobSize, kJobSize);
  // The first call starts the workers, which keep the mask they start with.
  if (!failed_) WithSignalsBlocked([&] { Compress(nullptr, 0, false); });
}

ZstdFrames::~ZstdFrames() { ZSTD_freeCCtx(context_); }

void ZstdFrames::Compress(const void *data, size_t size, bool end) {
  ZSTD_inBuffer input = {data, size, 0};
  while (!failed_) {
    ZSTD_outBuffer output = {output_.data(), output_.size(), 0};
    size_t left = ZSTD_compressStream2(context_, &output, &input, end ? ZSTD_e_end : ZSTD_e_continue);
    failed_ = ZSTD_isError(left);
    if (!failed_ && output.pos > 0) sink_(output_.data(), output.pos);
    if (end ? left == 0 : input.pos == input.size) return;
  }
}

void ZstdFrames::Write(const void *data, size_t size) { Compress(data, size, false); }

bool ZstdFrames::Finish() {
  Compress(nullptr, 0, true);
  return !failed_;
}
