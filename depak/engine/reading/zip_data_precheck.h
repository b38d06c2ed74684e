// The data of a zip's entries, checked in threads ahead of the one reading
// of t, of the full check of DePakCheckArchive and of x and e, which also
// take the data found whole instead of inflating it. libarchive still yields
// every entry; only the data of an entry found whole here is skipped, and
// every other entry is read through libarchive as before, so that damage is
// always reported in libarchive's words. The check says "whole" only where
// libarchive's reading would: its local header agrees with the directory,
// its deflate stream ends exactly with its data, and libarchive's entry is
// matched to its directory record with certainty; in doubt, not.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "depak/engine/system/scoped_fd.h"
#include "depak/engine/formats/zip_directory.h"
#include "depak/engine/reading/zip_parallel_check.h"

class ArchiveInput;
struct archive_entry;

// Fewer entries with data than this are read through libarchive alone:
// the threads would not pay for themselves (doc/BENCHMARKS-archive.md).
const size_t kFewestEntriesToPrecheck = 2;

// What a checking thread takes: its read buffer, the inflate window and output.
const uint64_t kPrecheckThreadMemory = 512 * 1024;

// For an extraction, what the threads may hold of entries' data ahead of
// it, at most half the memory bound; an entry larger than a quarter of that
// is read by libarchive. A few entries a thread keep every thread busy.
const uint64_t kMostKeptBytes = 128ull << 20;
const size_t kKeptEntriesPerThread = 8;

class ZipDataPrecheck {
 public:
  // For the archive that input has open; wanted threads as -mt gives them
  // (0 for every usable core, 1 for none). With keepData, the threads keep
  // the data of each entry found whole, for an extraction to write.
  ZipDataPrecheck(const ArchiveInput &input, int wanted, bool keepData = false)
      : input_(input), wanted_(wanted), keepData_(keepData) {}
  ~ZipDataPrecheck();
  ZipDataPrecheck(const ZipDataPrecheck &) = delete;
  ZipDataPrecheck &operator=(const ZipDataPrecheck &) = delete;

  // True when entry, the one that input has just yielded, was found whole,
  // so that its data need not be read again. Every entry that input yields
  // must come here, in its order, also those that are not read (needed
  // false: they are only matched, never waited for); once one cannot be
  // matched to its record, no later one is. The checks start with the first
  // entry, once libarchive has said that the archive is a zip. With
  // keepData, the data of an entry found whole is moved to *data.
  bool FoundWhole(archive_entry *entry, bool needed, std::string *data = nullptr);

 private:
  // Starts the checks when the archive is a zip whose directory can be
  // read (zip_directory.h) with enough entries, and more than one thread
  // is allowed.
  void Start();
  bool Prepare(size_t index, ZipCheckJob *job);
  void Stop();

  const ArchiveInput &input_;
  int wanted_;
  bool keepData_;
  uint64_t keptBudget_ = 0;
  bool started_ = false;
  // The archive opened again: on Windows a read at an offset moves the
  // descriptor's position, which libarchive's reading relies on.
  ScopedFd fd_;
  std::vector<ZipDirectoryEntry> entries_;  // in the order of their local headers
  std::vector<uint64_t> limits_;            // where each entry's record must end
  std::vector<ZipCheckJob> jobs_;           // one for each entry
  size_t next_ = 0;                         // the record that libarchive's next entry is
  std::unique_ptr<ZipParallelCheck> check_;
};
