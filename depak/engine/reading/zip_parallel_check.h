// The CRC checks of zip entries, run in threads of their own: each thread
// reads its entries' data from the archive itself. A zip update checks the
// entries it copies while the copy goes on, and commits only once every
// check has passed; a test checks entries ahead of libarchive's reading and
// takes each answer as its turn comes, and an extraction also takes the
// data that the check inflated.
#pragma once

#include <stdint.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "depak/engine/threads/signal_free_threads.h"
#include "depak/engine/threads/thread_sync.h"

struct ZipCheckJob {
  uint16_t method;
  uint64_t dataStart;  // where the compressed data starts in the archive
  uint32_t compressedSize;
  uint32_t crc;
  uint32_t size;
  bool wholeStream = false;  // every compressed byte must belong to the deflate stream
  bool keepData = false;     // its bytes are kept in data, for whoever waits for it
  bool passed = false;
  std::string why;   // when it did not pass
  std::string data;  // with keepData, once passed
};

// Run in the checking thread before a job's data is read, to find where it
// lies (dataStart); false fails the job with why.
using ZipJobPreparation = std::function<bool(size_t index, ZipCheckJob *job)>;

// How far ahead of the job waited for the jobs that keep data may begin:
// while the data of the jobs from it up to one fits in bytes, and at most
// jobs jobs ahead (the job waited for may always begin). Zero bytes: no bound.
struct ZipKeptBound {
  uint64_t bytes = 0;
  size_t jobs = 0;
};

class ZipParallelCheck {
 public:
  // Starts checking every job, reading fd, with up to threads threads;
  // prepare, when given, runs first for each job. With a bound, jobs begin
  // only within it, so that the data that they keep stays bounded.
  ZipParallelCheck(int fd, std::vector<ZipCheckJob> *jobs, int threads,
                   ZipJobPreparation prepare = nullptr, ZipKeptBound bound = ZipKeptBound());
  ~ZipParallelCheck();  // stops the checks not yet made and waits for the threads
  ZipParallelCheck(const ZipParallelCheck &) = delete;
  ZipParallelCheck &operator=(const ZipParallelCheck &) = delete;

  // Waits until every job has its answer.
  void Wait();
  // Waits until job index has its answer.
  void WaitFor(size_t index);
  // Job index will not be waited for: the data it keeps is let go.
  void Drop(size_t index);

 private:
  void Work();
  // The first job that may not begin while job from is the one waited for.
  size_t Frontier(size_t from) const;

  int fd_;
  std::vector<ZipCheckJob> *jobs_;
  ZipJobPreparation prepare_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> stopping_{false};
  ZipKeptBound bound_;
  std::vector<uint64_t> keptBefore_;  // what the jobs before each keep, at most
  size_t releaseStep_;                // jobs let begin at once, so that a wake-up serves several
  Mutex mutex_;
  Condition answered_;
  Condition released_;
  std::vector<bool> done_;     // under mutex_
  std::vector<bool> dropped_;  // under mutex_
  size_t begunBefore_;         // under mutex_: jobs before it may be begun
  SignalFreeThreads threads_;
};
