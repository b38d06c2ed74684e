// Flushes a new archive to the disk in a thread of its own while it is
// written, so that the flush before its rename waits for the last bytes
// alone. The thread starts once the file has grown by a step; small
// archives never start it.
#pragma once

#include <stdint.h>

#include "depak/engine/threads/signal_free_threads.h"
#include "depak/engine/threads/thread_sync.h"

class BackgroundFlush {
 public:
  BackgroundFlush() = default;
  ~BackgroundFlush() { Stop(); }
  BackgroundFlush(const BackgroundFlush &) = delete;
  BackgroundFlush &operator=(const BackgroundFlush &) = delete;

  // Notes that the file fd now holds size bytes written by the caller.
  void Grew(int fd, uint64_t size);

  // The errno of the first flush that failed so far, else 0. A failed flush
  // may never be reported to the caller's own (Linux reports a write-back
  // error once to each open file), so it must not be lost.
  int FirstError();

  // Ends the thread after the flush it is in, before fd may be closed; then FirstError().
  int Stop();

  static constexpr uint64_t kStep = 8 << 20;

 private:
  void Run();

  Mutex mutex_;
  Condition grew_;
  SignalFreeThreads thread_;
  bool started_ = false;
  bool stopping_ = false;
  int fd_ = -1;
  uint64_t size_ = 0;
  uint64_t flushed_ = 0;
  int error_ = 0;
};
