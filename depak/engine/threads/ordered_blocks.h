// Blocks of work done by threads and taken back in the order they were
// given, always in the caller's thread: how our parallel gzip and our LZMA2
// blocks compress. Each thread makes its own worker (with its own
// compressor's state) once, and uses it for every block it takes.
#pragma once

#include <stddef.h>

#include <deque>
#include <functional>
#include <memory>
#include <new>

#include "depak/engine/threads/signal_free_threads.h"
#include "depak/engine/threads/thread_sync.h"

template <class Block>
class OrderedBlocks {
 public:
  // Does one block in a thread; false when it failed (for want of memory).
  using Worker = std::function<bool(Block *block)>;

  // Starts threads threads, each running the worker that makeWorker makes for it.
  OrderedBlocks(int threads, std::function<Worker()> makeWorker)
      : makeWorker_(std::move(makeWorker)) {
    threads_.Start(threads, [this] { Work(); });
  }
  ~OrderedBlocks() {  // stops the threads; blocks not done are dropped
    {
      std::lock_guard<Mutex> lock(mutex_);
      stopping_ = true;
    }
    workReady_.notify_all();
    threads_.Join();
  }
  OrderedBlocks(const OrderedBlocks &) = delete;
  OrderedBlocks &operator=(const OrderedBlocks &) = delete;

  void Submit(std::unique_ptr<Block> block) {
    auto entry = std::make_shared<Entry>();
    entry->block = std::move(block);
    {
      std::lock_guard<Mutex> lock(mutex_);
      pending_.push_back(entry);
      queue_.push_back(entry);
    }
    workReady_.notify_one();
  }

  // Hands the done blocks to take in order (with whether the block failed),
  // waiting for them until no more than keep are left untaken.
  void Take(size_t keep, const std::function<void(Block *block, bool failed)> &take) {
    while (true) {
      std::shared_ptr<Entry> entry;
      {
        std::unique_lock<Mutex> lock(mutex_);
        if (pending_.empty()) return;
        if (pending_.size() > keep)
          blockDone_.wait(lock, [&] { return pending_.front()->done; });
        else if (!pending_.front()->done)
          return;
        entry = pending_.front();
        pending_.pop_front();
      }
      take(entry->block.get(), entry->failed);
    }
  }

  // Blocks submitted and not yet taken (for the caller's thread alone).
  size_t untaken() const { return pending_.size(); }

  // The first block not yet taken, which may still be in a thread's hands,
  // or null (for the caller's thread alone).
  Block *front() const { return pending_.empty() ? nullptr : pending_.front()->block.get(); }

  // Waits until the first block not yet taken is done, for no longer than
  // milliseconds; false when it is not.
  bool WaitForFront(long milliseconds) {
    std::unique_lock<Mutex> lock(mutex_);
    return blockDone_.wait_for_milliseconds(
        lock, milliseconds, [&] { return pending_.empty() || pending_.front()->done; });
  }

 private:
  struct Entry {
    std::unique_ptr<Block> block;
    bool done = false;
    bool failed = false;
  };

  void Work() {
    Worker worker;
    try {
      worker = makeWorker_();
    } catch (const std::bad_alloc &) {
    }
    std::unique_lock<Mutex> lock(mutex_);
    while (true) {
      workReady_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) break;
      std::shared_ptr<Entry> entry = queue_.front();
      queue_.pop_front();
      lock.unlock();
      bool done = false;
      try {
        done = worker && worker(entry->block.get());
      } catch (const std::bad_alloc &) {
      }
      lock.lock();
      entry->failed = !done;
      entry->done = true;
      blockDone_.notify_all();
    }
    lock.unlock();
  }

  std::function<Worker()> makeWorker_;
  Mutex mutex_;
  Condition workReady_;
  Condition blockDone_;
  std::deque<std::shared_ptr<Entry>> pending_;  // submitted, not yet taken, in order
  std::deque<std::shared_ptr<Entry>> queue_;    // submitted, not yet taken by a thread
  bool stopping_ = false;
  SignalFreeThreads threads_;
};
