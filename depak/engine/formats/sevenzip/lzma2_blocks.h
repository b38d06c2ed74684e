// The LZMA2 stream of a 7z folder. With one thread it is one stream from
// liblzma's raw encoder. With several, the input is cut into blocks of one
// dictionary, each compressed on its own by a thread and so starting with a
// chunk that resets the dictionary and the state; with their end markers
// dropped (but the last) the blocks join into one LZMA2 stream that every
// LZMA2 decoder reads, as multi-threaded LZMA2 encoders make it. Where the
// data (or a block) is shorter than the dictionary, the dictionary shrinks to
// it, as 7-Zip's does, which spares the memory of a large one for a small
// archive. The output leaves in order, always from the caller's thread. A
// request to stop (interruption.h) fails the stream at once: the threads
// give up their blocks between pieces, and neither Write nor Finish waits
// for them.
#pragma once

#include <lzma.h>
#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <memory>
#include <vector>

#include "depak/engine/formats/stream_compressor.h"
#include "depak/engine/threads/ordered_blocks.h"

// liblzma's LZMA2 options for our level (1 to 9; -1 for the default, 5), as
// 7-Zip sets its levels: false when liblzma has no preset to start from.
bool Lzma2OptionsForLevel(int level, lzma_options_lzma *options);

// LZMA2's one byte of properties for a dictionary of size bytes (at least
// liblzma's least), as a 7z folder's coder carries it.
bool Lzma2DictionaryByte(uint32_t size, uint8_t *property);

// The memory that Lzma2Blocks takes at level with threads threads.
uint64_t Lzma2BlocksMemory(int level, int threads);

class Lzma2Blocks : public StreamCompressor {
 public:
  Lzma2Blocks(const lzma_options_lzma &options, int threads, Sink sink);
  ~Lzma2Blocks() override;  // stops the threads
  Lzma2Blocks(const Lzma2Blocks &) = delete;
  Lzma2Blocks &operator=(const Lzma2Blocks &) = delete;

  void Write(const void *data, size_t size) override;
  bool Finish() override;

  // The largest dictionary that the stream uses, for the folder's properties
  // (after Finish).
  uint32_t dictionarySize() const { return dictionarySize_; }

 private:
  struct Block {
    std::vector<uint8_t> input;
    // Made whole before the thread starts, so that the caller's thread can
    // write out what is made while the rest is being compressed.
    std::vector<uint8_t> output;
    std::atomic<size_t> made{0};  // bytes of output made so far
    size_t written = 0;           // of them, handed to the sink (the caller's thread's)
    uint32_t dictionarySize = 0;
  };

  // options for data of size bytes: the dictionary no larger than the data.
  static lzma_options_lzma OptionsFor(lzma_options_lzma options, uint64_t size);
  // Starts the one-thread encoder for data of size bytes (or more), and
  // gives it what was held back until then.
  void StartStream(uint64_t size);
  // Runs the one-thread encoder over data until it is taken (with finish, to the end).
  void Stream(const uint8_t *data, size_t size, lzma_action action);
  // Compresses block on its own, ended by an end marker.
  static bool Compress(const lzma_options_lzma &options, lzma_stream *stream, Block *block);
  // Queues the block being filled for the threads.
  void Submit();
  // Hands finished blocks to the sink in order, dropping each one's end
  // marker; with keep, until no more than keep are left unwritten. While it
  // waits for the first, what that block has made so far goes out, so that
  // the output never stops for as long as a block takes.
  void WriteOut(size_t keep, bool last);
  // Hands the sink block's output from what was written up to end.
  void WriteMade(Block *block, size_t end);

  lzma_options_lzma options_;
  Sink sink_;
  bool failed_ = false;
  uint32_t dictionarySize_ = 0;
  // One thread: the stream, started once a dictionary's worth of input (or
  // all of it) has come, and its output buffer.
  lzma_stream stream_ = LZMA_STREAM_INIT;
  bool streamStarted_ = false;
  std::vector<uint8_t> streamOutput_;
  // Several: the blocks.
  bool threaded_;
  size_t blockSize_;
  size_t maxPending_;
  std::vector<uint8_t> current_;
  std::unique_ptr<OrderedBlocks<Block>> blocks_;
};
