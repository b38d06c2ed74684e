#include "depak/engine/formats/sevenzip/lzma2_blocks.h"

#include <new>

#include "depak/engine/formats/lzma_output.h"
#include "depak/engine/interruption.h"

namespace {

const int kDefaultLevel = 5;
// A block is this many dictionaries long (at least kLeastBlock): a shorter
// block would shrink the dictionary that its data can use; a longer one
// leaves cores idle on a few hundred MB, and the worker's watchdog sees no
// output while the last blocks are compressed (two dictionaries a block at
// level 5 took over a minute here on a loaded machine).
const size_t kDictionariesPerBlock = 1;
const size_t kLeastBlock = 1 << 20;
const size_t kStreamOutput = 1 << 16;
// A thread gives its block's encoder this much input at a time, and looks
// for a request to stop between pieces; the caller's thread looks this often
// for what it has made, and for a request to stop.
const size_t kPiece = 1 << 20;
const long kOutputWaitMs = 500;

// 7-Zip's dictionary for each level, 1 to 9.
const uint32_t kDictionaries[] = {1u << 18, 1u << 20, 1u << 22, 1u << 24, 1u << 25,
                                  1u << 26, 1u << 27, 1u << 27, 1u << 28};

// A thread's encoder, ended with the thread.
struct Encoder {
  Encoder() = default;
  ~Encoder() { lzma_end(&stream); }
  Encoder(const Encoder &) = delete;
  Encoder &operator=(const Encoder &) = delete;

  lzma_stream stream = LZMA_STREAM_INIT;
};

size_t BlockSize(const lzma_options_lzma &options) {
  size_t size = kDictionariesPerBlock * options.dict_size;
  return size < kLeastBlock ? kLeastBlock : size;
}

}  // namespace

bool Lzma2OptionsForLevel(int level, lzma_options_lzma *options) {
  if (level < 1 || level > 9) level = kDefaultLevel;
  if (lzma_lzma_preset(options, static_cast<uint32_t>(level))) return false;
  options->dict_size = kDictionaries[level - 1];
  // The fast levels search a hash chain, the others a binary tree, 32 bytes
  // long below level 7 and 64 from there.
  bool fast = level < 5;
  options->mode = fast ? LZMA_MODE_FAST : LZMA_MODE_NORMAL;
  options->mf = fast ? LZMA_MF_HC4 : LZMA_MF_BT4;
  options->nice_len = level < 7 ? 32 : 64;
  options->depth = 0;
  return true;
}

bool Lzma2DictionaryByte(uint32_t size, uint8_t *property) {
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, LZMA_PRESET_DEFAULT)) return false;
  options.dict_size = size < LZMA_DICT_SIZE_MIN ? LZMA_DICT_SIZE_MIN : size;
  lzma_filter filter = {LZMA_FILTER_LZMA2, &options};
  uint32_t propertiesSize = 0;
  return lzma_properties_size(&propertiesSize, &filter) == LZMA_OK && propertiesSize == 1 &&
         lzma_properties_encode(&filter, property) == LZMA_OK;
}

uint64_t Lzma2BlocksMemory(int level, int threads) {
  lzma_options_lzma options;
  if (!Lzma2OptionsForLevel(level, &options)) return UINT64_MAX;
  lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  uint64_t encoder = lzma_raw_encoder_memusage(filters);
  // One thread holds back a dictionary of input until it knows the data is no shorter.
  if (threads <= 1) return encoder + options.dict_size;
  // Each thread's encoder with its block's input and output, and the block
  // being filled and one finished ahead of its turn.
  uint64_t block = BlockSize(options);
  return static_cast<uint64_t>(threads) * (encoder + 2 * block) + 4 * block;
}

Lzma2Blocks::Lzma2Blocks(const lzma_options_lzma &options, int threads, Sink sink)
    : options_(options),
      sink_(std::move(sink)),
      threaded_(threads > 1),
      blockSize_(threaded_ ? BlockSize(options) : options.dict_size),
      maxPending_(static_cast<size_t>(threads) + 1) {
  if (!threaded_) return;
  current_.reserve(blockSize_);
  blocks_.reset(new OrderedBlocks<Block>(threads, [this]() -> OrderedBlocks<Block>::Worker {
    auto stream = std::make_shared<Encoder>();
    lzma_options_lzma blockOptions = options_;
    return [stream, blockOptions](Block *block) {
      return Compress(blockOptions, &stream->stream, block);
    };
  }));
}

lzma_options_lzma Lzma2Blocks::OptionsFor(lzma_options_lzma options, uint64_t size) {
  if (size < options.dict_size)
    options.dict_size = size < LZMA_DICT_SIZE_MIN ? LZMA_DICT_SIZE_MIN : static_cast<uint32_t>(size);
  return options;
}

void Lzma2Blocks::StartStream(uint64_t size) {
  lzma_options_lzma options = OptionsFor(options_, size);
  lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  streamStarted_ = true;
  dictionarySize_ = options.dict_size;
  streamOutput_.resize(kStreamOutput);
  failed_ = lzma_raw_encoder(&stream_, filters) != LZMA_OK;
  std::vector<uint8_t> held;
  held.swap(current_);
  Stream(held.data(), held.size(), LZMA_RUN);
}

Lzma2Blocks::~Lzma2Blocks() {
  blocks_.reset();
  lzma_end(&stream_);
}

void Lzma2Blocks::Stream(const uint8_t *data, size_t size, lzma_action action) {
  if (!failed_) failed_ = !CodeIntoSink(&stream_, data, size, action, &streamOutput_, sink_);
}

bool Lzma2Blocks::Compress(const lzma_options_lzma &blockOptions, lzma_stream *stream,
                           Block *block) {
  size_t size = block->input.size();
  lzma_options_lzma options = OptionsFor(blockOptions, size);
  lzma_filter filters[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  block->dictionarySize = options.dict_size;
  if (lzma_raw_encoder(stream, filters) != LZMA_OK) return false;
  // Incompressible chunks are stored with 3 bytes of header in 64 KB: the
  // output never outgrows this.
  block->output.resize(size + size / 1024 + 1024);
  stream->next_out = block->output.data();
  stream->avail_out = block->output.size();
  // The input goes in by pieces, so that the output made shows as it comes.
  size_t given = 0;
  while (!WorkInterrupted()) {
    size_t piece = size - given < kPiece ? size - given : kPiece;
    stream->next_in = block->input.data() + given;
    stream->avail_in = piece;
    lzma_action action = given + piece == size ? LZMA_FINISH : LZMA_RUN;
    lzma_ret status = LZMA_OK;
    while (status == LZMA_OK && (stream->avail_in > 0 || action == LZMA_FINISH) &&
           stream->avail_out > 0)
      status = lzma_code(stream, action);
    given += piece - stream->avail_in;
    block->made.store(block->output.size() - stream->avail_out, std::memory_order_release);
    if (status == LZMA_STREAM_END) break;
    if (status != LZMA_OK || stream->avail_out == 0) return false;
  }
  if (WorkInterrupted()) return false;
  std::vector<uint8_t>().swap(block->input);
  // A raw LZMA2 stream ends with its end marker, a zero byte.
  size_t made = block->made.load(std::memory_order_relaxed);
  return made > 0 && block->output[made - 1] == 0;
}

void Lzma2Blocks::Write(const void *data, size_t size) {
  const uint8_t *bytes = static_cast<const uint8_t *>(data);
  if (streamStarted_) return Stream(bytes, size, LZMA_RUN);
  while (size > 0 && !failed_) {
    size_t room = blockSize_ - current_.size();
    size_t part = size < room ? size : room;
    current_.insert(current_.end(), bytes, bytes + part);
    bytes += part;
    size -= part;
    if (current_.size() < blockSize_) continue;
    if (!threaded_) {
      StartStream(blockSize_);
      return Stream(bytes, size, LZMA_RUN);
    }
    Submit();
    WriteOut(maxPending_, false);
  }
}

void Lzma2Blocks::Submit() {
  std::unique_ptr<Block> block(new Block);
  block->input.swap(current_);
  blocks_->Submit(std::move(block));
  current_.reserve(blockSize_);
}

void Lzma2Blocks::WriteMade(Block *block, size_t end) {
  if (!failed_ && end > block->written)
    sink_(block->output.data() + block->written, end - block->written);
  block->written = end > block->written ? end : block->written;
}

void Lzma2Blocks::WriteOut(size_t keep, bool last) {
  while (true) {
    blocks_->Take(blocks_->untaken(), [&](Block *block, bool failed) {
      failed_ = failed_ || failed;
      if (block->dictionarySize > dictionarySize_) dictionarySize_ = block->dictionarySize;
      bool final = last && blocks_->untaken() == 0;
      size_t made = block->made.load(std::memory_order_acquire);
      WriteMade(block, made - (final || made == 0 ? 0 : 1));
    });
    if (blocks_->untaken() <= keep) return;
    // The work is undone: the blocks that the threads hold are not waited for.
    if (WorkInterrupted()) {
      failed_ = true;
      return;
    }
    // The last byte made so far is held back: it may be the end marker.
    Block *front = blocks_->front();
    size_t made = front->made.load(std::memory_order_acquire);
    if (made > 1) WriteMade(front, made - 1);
    blocks_->WaitForFront(kOutputWaitMs);
  }
}

bool Lzma2Blocks::Finish() {
  if (!threaded_) {
    if (!streamStarted_) StartStream(current_.size());
    Stream(nullptr, 0, LZMA_FINISH);
    return !failed_;
  }
  Submit();
  WriteOut(0, true);
  return !failed_;
}
