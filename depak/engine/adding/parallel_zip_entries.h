// The new entries of a zip, compressed whole and several at once: the
// writing thread (the command's) hands each walked file, in the walk's
// order, to worker threads, which open it, make its entry and compress it
// into memory as libarchive's zip writer would (single_zip_entry.h); the
// writing thread writes the finished entries in that same order and reports
// each (or why it was skipped or failed) in its place.
// What the entries hold in memory stays within a bound; a file too large
// for it is compressed on the writing thread, straight into the archive.
#pragma once

#include <stdint.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "depak/engine/adding/add_files.h"
#include "depak/engine/threads/signal_free_threads.h"
#include "depak/engine/threads/thread_sync.h"

class ZipRawOutput;
struct DiskItem;
struct EngineRun;
struct WriteFormat;

// The memory that threads workers take besides their entries' bytes.
uint64_t ParallelZipMemory(int threads);

class ParallelZipEntries {
 public:
  // Called on the writing thread once an entry is in the archive, with the
  // tag that Add was given.
  using Written = std::function<void(void *tag)>;

  // Entries go to output at level (as ReplacementArchive::Create takes it),
  // with threads workers and at most memory bytes of entries held.
  // bytesDone counts the files' bytes for the progress.
  ParallelZipEntries(ZipRawOutput *output, const WriteFormat &format, int level, int threads,
                     uint64_t memory, const EngineRun &run, uint64_t *bytesDone, Written written);
  ~ParallelZipEntries();  // stops the workers; what is not written yet is dropped
  ParallelZipEntries(const ParallelZipEntries &) = delete;
  ParallelZipEntries &operator=(const ParallelZipEntries &) = delete;

  // Takes item as the next entry. False once the work must stop: an entry
  // before it or itself failed (reported, given to the outcome) or the work
  // was interrupted. A file that is no longer a file is skipped (reported).
  bool Add(const DiskItem &item, void *tag);
  // A report line ("what: name") in its place among the entries.
  void Note(const char *what, const std::string &name);
  // Writes every entry left; false as for Add.
  bool Finish();

 private:
  struct Job;

  bool MakeRoom(uint64_t bytes);
  // Hands the jobs taken since the last send to the workers, with one wake-up.
  void SendBatch();
  bool WriteOut(bool wait);
  bool HeadReady();
  void WaitForHead(Job *job);
  bool WriteHead();
  // Opens the job's file and makes its entry, on whichever thread compresses it.
  void Prepare(Job *job);
  void Encode(Job *job, const std::function<void(const void *, size_t)> &sink,
              std::vector<char> *buffer);
  // A worker's part: prepares and compresses job into memory.
  void Compress(Job *job, std::vector<char> *buffer);
  void Work();

  ZipRawOutput *output_;
  const WriteFormat &format_;
  int level_;
  uint64_t memory_;
  uint64_t reserved_ = 0;  // what the entries in pending_ may hold; the writing thread's
  size_t mostPending_;
  const EngineRun &run_;
  uint64_t *bytesDone_;
  Written written_;
  std::vector<char> buffer_;                  // the writing thread's, for entries it compresses
  std::deque<std::unique_ptr<Job>> pending_;  // in the archive's order; the writing thread's
  Mutex mutex_;
  Condition workReady_;
  Condition jobDone_;
  std::deque<Job *> queue_;   // for the workers
  std::vector<Job *> batch_;  // taken, not sent yet; the writing thread's
  uint64_t batchBytes_ = 0;
  int idleWorkers_ = 0;
  const Job *awaited_ = nullptr;  // the job the writing thread waits for
  bool stopping_ = false;
  std::atomic<bool> abandoned_{false};  // the workers drop what they compress
  bool hasWorkers_ = true;
  SignalFreeThreads threads_;
};
