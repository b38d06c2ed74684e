#include "depak/engine/formats/xz_stream.h"

#include <stdint.h>

#include "depak/engine/formats/lzma_output.h"

namespace {

const size_t kOutputSize = 64 * 1024;
// How long liblzma may wait for its threads before it returns, so that a
// request to stop is seen while they compress.
const uint32_t kWaitMs = 100;

}  // namespace

bool XzStreamOptions(int level, int threads, lzma_options_lzma *preset, lzma_filter *filters,
                     lzma_mt *options) {
  if (lzma_lzma_preset(preset, static_cast<uint32_t>(level))) return false;
  filters[0] = {LZMA_FILTER_LZMA2, preset};
  filters[1] = {LZMA_VLI_UNKNOWN, nullptr};
  *options = {};
  options->threads = static_cast<uint32_t>(threads);
  options->timeout = kWaitMs;
  options->filters = filters;
  options->check = LZMA_CHECK_CRC64;
  return true;
}

// liblzma starts its threads with every signal blocked.
XzStream::XzStream(int level, int threads, Sink sink)
    : sink_(std::move(sink)), output_(kOutputSize) {
  lzma_options_lzma preset;
  lzma_filter filters[2];
  lzma_mt options;
  failed_ = !XzStreamOptions(level, threads, &preset, filters, &options) ||
            lzma_stream_encoder_mt(&stream_, &options) != LZMA_OK;
}

XzStream::~XzStream() { lzma_end(&stream_); }

void XzStream::Compress(const void *data, size_t size, lzma_action action) {
  if (!failed_)
    failed_ =
        !CodeIntoSink(&stream_, static_cast<const uint8_t *>(data), size, action, &output_, sink_);
}

// liblzma takes a second call that makes no progress for a fault.
void XzStream::Write(const void *data, size_t size) {
  if (size > 0) Compress(data, size, LZMA_RUN);
}

bool XzStream::Finish() {
  Compress(nullptr, 0, LZMA_FINISH);
  return !failed_;
}
