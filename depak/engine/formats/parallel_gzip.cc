/*
 * Cuts the input into 256 KB blocks, has worker threads deflate them and joins the results into
 * one gzip member. Write fills current_; Submit queues each full block with a copy of the input
 * before it, and WriteOut takes results back in order, passing them to the sink and combining
 * their CRCs. Finish comes once, after the last Write: it submits the remainder as the last block,
 * drains the queue and adds the trailer.
 */
#include "depak/engine/formats/parallel_gzip.h"

#include <string.h>

namespace {

const size_t kBlockSize = 256 * 1024;
const size_t kDictionarySize = 32 * 1024;
// Blocks in flight per thread: one being deflated, one waiting for it.
const size_t kBlocksPerThread = 2;
// zlib's deflate state at its default memory level and window.
const uint64_t kDeflateState = 268 * 1024;
// Negative window bits make zlib write raw deflate, with no header or trailer of its own, over a
// window of 2^15 bytes.
const int kRawDeflate = -15;
const int kMemoryLevel = 8;

// The gzip header: deflate, no name, no time (so equal input gives equal output), Unix.
const unsigned char kHeader[] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3};

void PutLittleEndian32(unsigned char *out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

uint64_t ParallelGzipMemory(int threads) {
  uint64_t perBlock = kBlockSize + kDictionarySize + compressBound(kBlockSize);
  return static_cast<uint64_t>(threads) * (kDeflateState + kBlocksPerThread * perBlock);
}

namespace {

// A thread's deflate state, ended with the thread.
struct Deflater {
  explicit Deflater(int level)
      : ready(deflateInit2(&stream, level, Z_DEFLATED, kRawDeflate, kMemoryLevel,
                           Z_DEFAULT_STRATEGY) == Z_OK) {}
  ~Deflater() {
    if (ready) deflateEnd(&stream);
  }
  Deflater(const Deflater &) = delete;
  Deflater &operator=(const Deflater &) = delete;

  z_stream stream = {};
  bool ready;
};

}  // namespace

ParallelGzip::ParallelGzip(int level, int threads, Sink sink)
    : maxPending_(kBlocksPerThread * static_cast<size_t>(threads)),
      sink_(std::move(sink)),
      blocks_(threads, [level]() -> OrderedBlocks<Block>::Worker {
        // A failed deflateInit2 shows only in ready, so it surfaces later as failed blocks.
        auto deflater = std::make_shared<Deflater>(level);
        return [deflater](Block *block) {
          return deflater->ready && Deflate(&deflater->stream, block);
        };
      }) {
  current_.reserve(kBlockSize);
}

ParallelGzip::~ParallelGzip() = default;

bool ParallelGzip::Deflate(z_stream *stream, Block *block) {
  if (deflateReset(stream) != Z_OK) return false;
  // The reset drops the window, and a thread's successive blocks need not be neighbours, so each
  // block brings its own dictionary.
  if (!block->dictionary.empty() &&
      deflateSetDictionary(stream, block->dictionary.data(),
                           static_cast<uInt>(block->dictionary.size())) != Z_OK)
    return false;
  // Room for the worst case and the sync flush's marker; grown if ever short.
  block->output.resize(deflateBound(stream, block->input.size()) + 16);
  stream->next_in = block->input.data();
  stream->avail_in = static_cast<uInt>(block->input.size());
  size_t used = 0;
  int flush = block->last ? Z_FINISH : Z_SYNC_FLUSH;
  while (true) {
    if (used == block->output.size()) block->output.resize(block->output.size() * 2);
    stream->next_out = block->output.data() + used;
    stream->avail_out = static_cast<uInt>(block->output.size() - used);
    int status = deflate(stream, flush);
    used = block->output.size() - stream->avail_out;
    if (status == Z_STREAM_END) break;
    if (status != Z_OK && (status != Z_BUF_ERROR || stream->avail_out != 0)) return false;
    // A sync flush is complete only when deflate leaves room in the output. With a full buffer
    // more may be pending, so the loop doubles it and calls again.
    if (!block->last && stream->avail_in == 0 && stream->avail_out != 0) break;
  }
  block->output.resize(used);
  block->crc =
      crc32(crc32(0, nullptr, 0), block->input.data(), static_cast<uInt>(block->input.size()));
  return true;
}

void ParallelGzip::Write(const void *data, size_t size) {
  const unsigned char *bytes = static_cast<const unsigned char *>(data);
  while (size > 0) {
    size_t room = kBlockSize - current_.size();
    size_t part = size < room ? size : room;
    current_.insert(current_.end(), bytes, bytes + part);
    bytes += part;
    size -= part;
    // From an empty current_, a write of 600 KB submits two blocks and keeps 88 KB for later.
    if (current_.size() == kBlockSize) Submit(false);
  }
}

void ParallelGzip::Submit(bool last) {
  std::unique_ptr<Block> block(new Block);
  block->input.swap(current_);
  // Copied before tail_ takes in this block, so that the dictionary ends just where the block's
  // input begins.
  block->dictionary = tail_;
  block->last = last;
  size_t size = block->input.size();
  if (size >= kDictionarySize) {
    tail_.assign(block->input.end() - kDictionarySize, block->input.end());
  } else {
    tail_.insert(tail_.end(), block->input.begin(), block->input.end());
    if (tail_.size() > kDictionarySize) tail_.erase(tail_.begin(), tail_.end() - kDictionarySize);
  }
  inputSize_ += size;
  current_.reserve(kBlockSize);
  blocks_.Submit(std::move(block));
  // Bounds the memory held: with 4 threads at most 8 blocks stay pending, and after the last block
  // none.
  WriteOut(last ? 0 : maxPending_);
}

void ParallelGzip::WriteOut(size_t keep) {
  blocks_.Take(keep, [this](Block *block, bool failed) {
    if (!headerWritten_) sink_(kHeader, sizeof kHeader);
    headerWritten_ = true;
    failed_ = failed_ || failed;
    if (!failed_) sink_(block->output.data(), block->output.size());
    // The combination depends on block order and on the length of the block's input, which must
    // therefore still be there.
    crc_ = crc32_combine(crc_, block->crc, static_cast<z_off_t>(block->input.size()));
  });
}

bool ParallelGzip::Finish() {
  Submit(true);
  if (failed_) return false;
  unsigned char trailer[8];
  PutLittleEndian32(trailer, static_cast<uint32_t>(crc_));
  // The cast keeps the size modulo 2^32, as gzip stores it: 4294967300 bytes give 4.
  PutLittleEndian32(trailer + 4, static_cast<uint32_t>(inputSize_));
  sink_(trailer, sizeof trailer);
  return true;
}
