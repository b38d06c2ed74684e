// The CRC checks of the entries that a zip update copies, run in threads of
// their own while the copy goes on: each thread reads its entries' data from
// the old archive itself, so the copy never waits for inflate, and the
// update commits only once every check has passed.
#pragma once

#include <stdint.h>

#include <atomic>
#include <string>
#include <vector>

#include "depak/engine/signal_free_threads.h"

struct ZipCheckJob {
  uint16_t method;
  uint64_t dataStart;  // where the compressed data starts in the old archive
  uint32_t compressedSize;
  uint32_t crc;
  uint32_t size;
  bool passed = false;
  std::string why;  // when it did not pass
};

class ZipParallelCheck {
 public:
  // Starts checking every job, reading fd, with up to threads threads.
  ZipParallelCheck(int fd, std::vector<ZipCheckJob> *jobs, int threads);
  ~ZipParallelCheck();  // waits for the threads
  ZipParallelCheck(const ZipParallelCheck &) = delete;
  ZipParallelCheck &operator=(const ZipParallelCheck &) = delete;

  // Waits until every job has its answer.
  void Wait();

 private:
  void Work();

  int fd_;
  std::vector<ZipCheckJob> *jobs_;
  std::atomic<size_t> next_{0};
  SignalFreeThreads threads_;
};
