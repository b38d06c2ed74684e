/*
 * Grew records the file's size and wakes the thread, which syncs outside the mutex so that the
 * writer is not held up; Stop ends it and returns the first error.
 */
#include "depak/engine/update/background_flush.h"

#include <errno.h>

#include <new>

#include "depak/engine/system/file_io.h"

void BackgroundFlush::Grew(int fd, uint64_t size) {
  {
    std::lock_guard<Mutex> lock(mutex_);
    fd_ = fd;
    size_ = size;
    if (started_ || stopping_ || size < kStep) {
      if (size >= flushed_ + kStep) grew_.notify_one();
      return;
    }
    started_ = true;
  }
  try {
    thread_.Start(1, [this] { Run(); });
  } catch (const std::bad_alloc &) {
    // No thread: the flush before the rename does all of it.
  }
}

void BackgroundFlush::Run() {
  std::unique_lock<Mutex> lock(mutex_);
  while (true) {
    grew_.wait(lock, [&] { return stopping_ || size_ >= flushed_ + kStep; });
    if (stopping_) return;
    // Taken before the sync, which may miss bytes written during it: with 8 MiB flushed and 20
    // written by then, another sync follows at once.
    uint64_t size = size_;
    int fd = fd_;
    lock.unlock();
    int error = SyncFile(fd) == 0 ? 0 : errno;
    lock.lock();
    // Advances after a failure too, or the loop would retry without end.
    flushed_ = size;
    if (error_ == 0) error_ = error;
  }
}

int BackgroundFlush::FirstError() {
  std::lock_guard<Mutex> lock(mutex_);
  return error_;
}

int BackgroundFlush::Stop() {
  {
    std::lock_guard<Mutex> lock(mutex_);
    stopping_ = true;
  }
  grew_.notify_one();
  thread_.Join();
  return FirstError();
}
