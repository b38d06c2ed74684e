/*
 * Checks zip entries in several threads, each with its own read buffer. Work claims jobs in rising
 * order, waits until the job lies before begunBefore_, prepares and checks it, then marks it done
 * under mutex_. WaitFor moves begunBefore_ forward as its caller advances, which bounds the data
 * held in memory.
 */
#include "depak/engine/reading/zip_parallel_check.h"

#include <unistd.h>

#include <algorithm>

#include "depak/engine/interruption.h"
#include "depak/engine/system/file_io.h"
#include "depak/engine/reading/zip_entry_check.h"

namespace {

const size_t kReadSize = 256 * 1024;

// passed stays false on every early return, so only a full read followed by Matches can set it.
void Check(int fd, ZipCheckJob *job, const std::atomic<bool> &stopping, std::vector<char> *buffer) {
  ZipEntryCheck check;
  if (!check.Start(job->method)) {
    job->why = "out of memory";
    return;
  }
  if (job->keepData) {
    job->data.reserve(job->size);
    check.KeepOutput(&job->data, job->size);
  }
  uint64_t at = job->dataStart;
  uint64_t end = at + job->compressedSize;
  while (at < end) {
    if (WorkInterrupted() || stopping) {
      job->why = "interrupted";
      return;
    }
    size_t size = end - at < buffer->size() ? static_cast<size_t>(end - at) : buffer->size();
    ssize_t got = ReadFileAt(fd, buffer->data(), size, at);
    if (got <= 0) {
      job->why = "it cannot be read whole";
      return;
    }
    if (!check.Feed(buffer->data(), static_cast<size_t>(got), &job->why)) return;
    // A read may give less than was asked for, so the position moves by what came.
    at += static_cast<uint64_t>(got);
  }
  if (job->wholeStream && check.HadBytesAfterTheEnd()) {
    job->why = "bytes after the end of its compressed data";
    return;
  }
  job->passed = check.Matches(job->crc, job->size, &job->why);
}

}  // namespace

ZipParallelCheck::ZipParallelCheck(int fd, std::vector<ZipCheckJob> *jobs, int threads,
                                   ZipJobPreparation prepare, ZipKeptBound bound)
    : fd_(fd),
      jobs_(jobs),
      prepare_(std::move(prepare)),
      bound_(bound),
      keptBefore_(jobs->size() + 1, 0),
      releaseStep_(threads > 0 ? static_cast<size_t>(threads) : 1),
      done_(jobs->size(), false),
      dropped_(jobs->size(), false) {
  // Running sums: kept sizes 10 and 30 with an unkept job between them give 0, 10, 10, 40.
  for (size_t i = 0; i < jobs->size(); ++i)
    keptBefore_[i + 1] = keptBefore_[i] + ((*jobs)[i].keepData ? (*jobs)[i].size : 0);
  begunBefore_ = Frontier(0);
  if (static_cast<size_t>(threads) > jobs->size()) threads = static_cast<int>(jobs->size());
  threads_.Start(threads, [this] { Work(); });
}

// With 50 bytes allowed and jobs keeping 20 each, the sums are 0, 20, 40, 60; from job 0 the first
// sum above 50 is at 3, so the frontier is 2 and jobs 0 and 1 may begin. It is at least from + 1,
// or a job larger than the bound would be waited for forever.
size_t ZipParallelCheck::Frontier(size_t from) const {
  size_t count = jobs_->size();
  if (bound_.bytes == 0 || from >= count) return count;
  // Jobs i with keptBefore_[i + 1] - keptBefore_[from] <= bound_.bytes may begin.
  size_t past = static_cast<size_t>(
      std::upper_bound(keptBefore_.begin(), keptBefore_.end(), keptBefore_[from] + bound_.bytes) -
      keptBefore_.begin());
  size_t frontier = std::min(past - 1, from + bound_.jobs);
  return std::min(std::max(frontier, from + 1), count);
}

ZipParallelCheck::~ZipParallelCheck() {
  // Set before the frontier opens, so that the threads woken below pass over their jobs instead of
  // checking them. Without opening it, threads waiting on released_ would never end and the join
  // would hang.
  stopping_ = true;
  {
    std::lock_guard<Mutex> lock(mutex_);
    begunBefore_ = jobs_->size();
  }
  released_.notify_all();
  Wait();
}

void ZipParallelCheck::Wait() { threads_.Join(); }

void ZipParallelCheck::WaitFor(size_t index) {
  std::unique_lock<Mutex> lock(mutex_);
  size_t frontier = Frontier(index);
  if (frontier > begunBefore_) {
    // Let several jobs begin at a time, unless this one must.
    bool worth = index >= begunBefore_ || frontier == jobs_->size() ||
                 frontier - begunBefore_ >= releaseStep_ ||
                 keptBefore_[frontier] - keptBefore_[begunBefore_] >= bound_.bytes / 4;
    if (worth) {
      begunBefore_ = frontier;
      released_.notify_all();
    }
  }
  answered_.wait(lock, [&] { return done_[index]; });
}

// A finished job's data is freed here; for one still to finish, Work sees the mark and frees it.
void ZipParallelCheck::Drop(size_t index) {
  std::lock_guard<Mutex> lock(mutex_);
  dropped_[index] = true;
  if (done_[index]) std::string().swap((*jobs_)[index].data);
}

void ZipParallelCheck::Work() {
  std::vector<char> buffer(kReadSize);
  for (size_t i = next_++; i < jobs_->size(); i = next_++) {
    bool dropped;
    {
      std::unique_lock<Mutex> lock(mutex_);
      released_.wait(lock, [&] { return i < begunBefore_; });
      dropped = dropped_[i];
    }
    ZipCheckJob *job = &(*jobs_)[i];
    if (!dropped && !stopping_ && (!prepare_ || prepare_(i, job)))
      Check(fd_, job, stopping_, &buffer);
    // The answer is complete before done_ is set under the lock, so whoever returns from WaitFor
    // may read the job without it.
    std::lock_guard<Mutex> lock(mutex_);
    if (!job->passed || dropped_[i]) std::string().swap(job->data);
    done_[i] = true;
    answered_.notify_all();
  }
}
