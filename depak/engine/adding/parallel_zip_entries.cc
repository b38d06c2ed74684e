#include "depak/engine/adding/parallel_zip_entries.h"

#include <new>

#include "depak/engine/command.h"
#include "depak/engine/adding/disk_tree.h"
#include "depak/engine/interruption.h"
#include "depak/engine/report/outcome.h"
#include "depak/engine/report/progress_meter.h"
#include "depak/engine/report/report.h"
#include "depak/engine/threads/signal_free_threads.h"
#include "depak/engine/formats/single_zip_entry.h"
#include "depak/engine/system/file_status.h"
#include "depak/engine/system/thread_locale.h"
#include "depak/engine/update/zip_raw_output.h"
#include "depak/result_codes.h"

namespace {

const size_t kReadBlockSize = 64 * 1024;
// A worker's deflate state, libarchive's buffers and its read block, with
// room for a few small entries in flight.
const uint64_t kThreadMemory = 2ull << 20;
// Entries in flight per worker: enough for the others to go on with many
// small files while one compresses a large file ahead of them in the
// archive's order; the memory bound limits what they hold.
const size_t kPendingPerThread = 256;
const size_t kMostPending = 4096;
// Entries go to the workers in batches, so that a wake-up serves many small
// files: it costs about as much as compressing one of 8 KB.
const size_t kBatchEntries = 16;
const uint64_t kBatchBytes = 1 << 20;

// What an entry of size bytes may take compressed: deflate's worst case
// (stored blocks) and the headers.
uint64_t MostCompressed(uint64_t size, size_t nameSize) {
  return size + size / 256 + 1024 + 2 * nameSize;
}

}  // namespace

struct ParallelZipEntries::Job {
  std::string diskPath;
  std::string entryName;
  void *tag = nullptr;
  FileStatus status;                       // as the walk saw it
  AddResult prepared = AddResult::kAdded;  // kSkipped: only line is reported
  std::string line;
  PreparedItem item;
  bool streamed = false;  // compressed by the writing thread, into the archive
  uint64_t reserved = 0;
  // Set by whoever compresses it; read by the writing thread once done.
  bool done = false;
  bool interrupted = false;
  AddProblem problem;
  std::string local;  // the entry's local bytes, unless streamed
  std::string record;
};

uint64_t ParallelZipMemory(int threads) { return static_cast<uint64_t>(threads) * kThreadMemory; }

ParallelZipEntries::ParallelZipEntries(ZipRawOutput *output, const WriteFormat &format, int level,
                                       int threads, uint64_t memory, const EngineRun &run,
                                       uint64_t *bytesDone, Written written)
    : output_(output),
      format_(format),
      level_(level),
      memory_(memory),
      mostPending_(kPendingPerThread * static_cast<size_t>(threads) < kMostPending
                       ? kPendingPerThread * static_cast<size_t>(threads)
                       : kMostPending),
      run_(run),
      bytesDone_(bytesDone),
      written_(std::move(written)),
      buffer_(kReadBlockSize) {
  try {
    threads_.Start(threads, [this] { Work(); });
  } catch (const std::bad_alloc &) {
    // No room for a single thread: the writing thread compresses every entry.
    hasWorkers_ = false;
  }
}

ParallelZipEntries::~ParallelZipEntries() {
  abandoned_ = true;
  {
    std::lock_guard<Mutex> lock(mutex_);
    stopping_ = true;
  }
  workReady_.notify_all();
  threads_.Join();
}

void ParallelZipEntries::Encode(Job *job, const std::function<void(const void *, size_t)> &sink,
                                std::vector<char> *buffer) {
  SingleZipEntry single;
  std::string problem;
  bool encoded =
      single.Start(format_, level_, job->item.entry.get(), sink, &problem, &run_.command.password);
  if (encoded) {
    encoded = ReadFileData(
        job->item.file.get(), job->item.size, buffer,
        [&](const char *data, size_t size) {
          // A failure further on makes this entry's bytes useless.
          if (abandoned_ || WorkInterrupted()) {
            job->interrupted = true;
            return false;
          }
          if (single.Write(data, size, &problem)) return true;
          job->problem = CannotAddFile(problem);
          return false;
        },
        &job->problem, &job->interrupted);
    if (!encoded) return;
    encoded = single.Finish(&job->record, &problem);
  }
  if (!encoded) job->problem = CannotAddFile(problem);
  job->item.file.Reset(-1);
}

void ParallelZipEntries::Prepare(Job *job) {
  DiskItem item{job->diskPath, job->entryName, job->status};
  job->prepared = PrepareDiskItem(item, &job->item, &job->line, &job->problem);
}

void ParallelZipEntries::Work() {
  // As the command's thread: names that are UTF-8 are marked so.
  ScopedThreadLocale text(ThreadCharset::kEngineText);
  std::vector<char> buffer(kReadBlockSize);
  std::unique_lock<Mutex> lock(mutex_);
  while (true) {
    ++idleWorkers_;
    workReady_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    --idleWorkers_;
    if (stopping_) break;
    Job *job = queue_.front();
    queue_.pop_front();
    // The wake-ups of a batch pass from worker to worker, not through the writing thread.
    if (!queue_.empty() && idleWorkers_ > 0) workReady_.notify_one();
    lock.unlock();
    Compress(job, &buffer);
    lock.lock();
    job->done = true;
    if (awaited_ == job) jobDone_.notify_one();
  }
}

void ParallelZipEntries::Compress(Job *job, std::vector<char> *buffer) {
  bool full = false;
  try {
    Prepare(job);
    job->local.reserve(job->prepared == AddResult::kAdded ? job->reserved : 0);
    if (job->prepared == AddResult::kAdded)
      Encode(
          job,
          [&](const void *data, size_t size) {
            // Inside libarchive: no exception may pass.
            try {
              if (!full) job->local.append(static_cast<const char *>(data), size);
            } catch (const std::bad_alloc &) {
              full = true;
            }
          },
          buffer);
  } catch (const std::bad_alloc &) {
    full = true;
  }
  if (full) job->problem = AddProblem{kDepakOutOfMemory, "cannot add file", "out of memory"};
}

bool ParallelZipEntries::Add(const DiskItem &item, void *tag) {
  if (StopsForInterruption(run_.report, run_.outcome)) return false;
  std::unique_ptr<Job> job(new Job);
  job->diskPath = item.diskPath;
  job->entryName = item.entryName;
  job->status = item.info;
  job->tag = tag;
  // The walk's size: the file is opened (and its size taken again) by whoever compresses it.
  uint64_t size = item.info.kind == FileKind::kRegular ? item.info.size : 0;
  uint64_t most = MostCompressed(size, job->entryName.size());
  // One entry may take a quarter of the bound; a larger one is not held in memory.
  job->streamed = !hasWorkers_ || most > memory_ / 4;
  job->reserved = job->streamed ? 0 : most;
  if (!MakeRoom(job->reserved)) return false;
  reserved_ += job->reserved;
  Job *queued = job.get();
  pending_.push_back(std::move(job));
  if (!queued->streamed) {
    batch_.push_back(queued);
    batchBytes_ += size;
    if (batch_.size() >= kBatchEntries || batchBytes_ >= kBatchBytes) SendBatch();
  }
  return WriteOut(false);
}

void ParallelZipEntries::SendBatch() {
  if (batch_.empty()) return;
  bool wake;
  {
    std::lock_guard<Mutex> lock(mutex_);
    queue_.insert(queue_.end(), batch_.begin(), batch_.end());
    wake = idleWorkers_ > 0;
  }
  if (wake) workReady_.notify_one();
  batch_.clear();
  batchBytes_ = 0;
}

void ParallelZipEntries::Note(const char *what, const std::string &name) {
  std::unique_ptr<Job> job(new Job);
  job->prepared = AddResult::kSkipped;
  job->line = what;
  job->diskPath = name;
  job->done = true;
  pending_.push_back(std::move(job));
}

bool ParallelZipEntries::Finish() {
  SendBatch();
  return WriteOut(true);
}

bool ParallelZipEntries::MakeRoom(uint64_t bytes) {
  while (!pending_.empty() && (pending_.size() >= mostPending_ || reserved_ + bytes > memory_))
    if (!WriteHead()) return false;
  return true;
}

bool ParallelZipEntries::WriteOut(bool wait) {
  while (!pending_.empty() && (wait || HeadReady()))
    if (!WriteHead()) return false;
  return true;
}

bool ParallelZipEntries::HeadReady() {
  const Job &head = *pending_.front();
  if (head.streamed) return true;
  std::lock_guard<Mutex> lock(mutex_);
  return head.done;
}

void ParallelZipEntries::WaitForHead(Job *job) {
  // The head may still be in the batch.
  SendBatch();
  // A worker stops at its next block when the work is interrupted, so this ends soon then too.
  std::unique_lock<Mutex> lock(mutex_);
  awaited_ = job;
  jobDone_.wait(lock, [&] { return job->done; });
  awaited_ = nullptr;
}

bool ParallelZipEntries::WriteHead() {
  Job &job = *pending_.front();
  run_.progress->StartEntry(job.entryName.c_str());
  uint64_t offset = output_->written();
  std::string problem;
  if (job.streamed) {
    // The workers go on with the entries after it meanwhile.
    SendBatch();
    bool writeFailed = false;
    Prepare(&job);
    if (job.prepared == AddResult::kAdded)
      Encode(
          &job,
          [&](const void *data, size_t size) {
            if (!writeFailed) writeFailed = !output_->Write(data, size, &problem);
          },
          &buffer_);
    if (writeFailed && job.problem.code == 0) job.problem = CannotAddFile(problem);
  } else {
    WaitForHead(&job);
  }
  if (job.prepared == AddResult::kSkipped) {
    run_.report->Line(job.line.c_str(), job.diskPath);
    reserved_ -= job.reserved;
    pending_.pop_front();
    return true;
  }
  if (job.interrupted) {
    StopsForInterruption(run_.report, run_.outcome);
    return false;
  }
  if (job.prepared == AddResult::kFailed || job.problem.code != 0) {
    ReportAddProblem(job.problem, job.diskPath, run_);
    return false;
  }
  if (!job.streamed && !output_->Write(job.local.data(), job.local.size(), &problem)) {
    ReportAddProblem(CannotAddFile(problem), job.diskPath, run_);
    return false;
  }
  output_->AddRecord(std::move(job.record), offset);
  *bytesDone_ += job.item.size;
  run_.progress->BytesAt(*bytesDone_);
  written_(job.tag);
  reserved_ -= job.reserved;
  pending_.pop_front();
  return true;
}
