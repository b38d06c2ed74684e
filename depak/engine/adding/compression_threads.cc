#include "depak/engine/adding/compression_threads.h"

#include <archive.h>
#include <lzma.h>
#define ZSTD_STATIC_LINKING_ONLY  // for the memory estimates
#include <zstd.h>

#include "depak/engine/formats/parallel_gzip.h"
#include "depak/engine/formats/sevenzip/sevenzip_writer.h"
#include "depak/engine/adding/parallel_zip_entries.h"
#include "depak/engine/threads/thread_budget.h"
#include "depak/engine/formats/write_format.h"
#include "depak/engine/formats/xz_stream.h"

namespace {

// liblzma's own figure for its encoder, as the stream is set up.
uint64_t XzMemory(int level, int threads) {
  lzma_options_lzma preset;
  lzma_filter filters[2];
  lzma_mt options;
  if (!XzStreamOptions(level, threads, &preset, filters, &options)) return UINT64_MAX;
  if (threads == 1) return lzma_raw_encoder_memusage(filters);
  return lzma_stream_encoder_mt_memusage(&options);
}

// zstd's figure for one compression context, plus for each worker its job's
// input and output buffers (a job is four windows, as zstd sizes them) and
// the shared window that jobs overlap into.
uint64_t ZstdMemory(int level, int threads) {
  uint64_t context = ZSTD_estimateCStreamSize(level);
  if (threads == 1) return context;
  ZSTD_compressionParameters parameters = ZSTD_getCParams(level, 0, 0);
  uint64_t window = 1ull << parameters.windowLog;
  uint64_t job = 4 * window < (1ull << 20) ? (1ull << 20) : 4 * window;
  uint64_t perWorker = context + job + ZSTD_compressBound(job);
  return static_cast<uint64_t>(threads + 1) * perWorker + window;
}

}  // namespace

uint64_t CompressionMemory(const WriteFormat &format, int level, int threads) {
  if (format.format == ARCHIVE_FORMAT_ZIP) return ParallelZipMemory(threads);
  if (format.format == ARCHIVE_FORMAT_7ZIP) return SevenZipMemory(level, threads);
  switch (format.filter) {
    case ARCHIVE_FILTER_XZ:
      return XzMemory(FilterLevel(format, level, kXzDefaultLevel), threads);
    case ARCHIVE_FILTER_ZSTD:
      return ZstdMemory(FilterLevel(format, level, kZstdDefaultLevel), threads);
    case ARCHIVE_FILTER_GZIP:
      return ParallelGzipMemory(threads);
    default:
      return 0;
  }
}

int CompressionThreads(const WriteFormat &format, int level, int wanted, uint64_t bound) {
  if (CompressionMemory(format, level, 2) == 0) return 1;
  return ThreadsWithin(wanted, bound,
                       [&](int threads) { return CompressionMemory(format, level, threads); });
}

int CompressionThreadsHere(const WriteFormat &format, int level, int wanted, uint64_t base) {
  if (wanted <= 0) wanted = UsableCores();
  return CompressionThreads(format, level, wanted, CompressionMemoryBoundHere(base));
}
