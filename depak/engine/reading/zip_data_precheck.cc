#include "depak/engine/reading/zip_data_precheck.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <new>
#include <string>

#include "depak/engine/reading/archive_input.h"
#include "depak/engine/system/entry_names.h"
#include "depak/engine/system/file_status.h"
#include "depak/engine/system/input_file.h"
#include "depak/engine/system/usable_resources.h"
#include "depak/engine/threads/thread_budget.h"

namespace {

// Records whose data libarchive's reader may fold into another entry's
// metadata, never yielding them.
bool MayBeHidden(const std::string &name) { return name.compare(0, 9, "__MACOSX/") == 0; }

// libarchive reads an entry's data as its local header describes it: that
// must be the directory's record, where a data descriptor (bit 3) may leave
// the CRC and sizes out (0).
bool LocalHeaderAgrees(const char *local, const ZipDirectoryEntry &entry) {
  if (ZipField16(local + 6) != entry.flags || ZipField16(local + 8) != entry.method) return false;
  bool mayLeaveOut = entry.flags & kZipHasDescriptor;
  const uint32_t expected[] = {entry.crc, entry.compressedSize, entry.size};
  for (size_t i = 0; i < 3; ++i) {
    uint32_t field = ZipField32(local + 14 + 4 * i);
    if (field != expected[i] && !(mayLeaveOut && field == 0)) return false;
  }
  return true;
}

// Two records at one place, or two of one name, and which one libarchive
// yields is not certain.
bool AllDistinct(const std::vector<ZipDirectoryEntry> &sorted) {
  std::vector<const std::string *> names;
  names.reserve(sorted.size());
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (i > 0 && sorted[i].localOffset == sorted[i - 1].localOffset) return false;
    names.push_back(&sorted[i].name);
  }
  std::sort(names.begin(), names.end(),
            [](const std::string *a, const std::string *b) { return *a < *b; });
  return std::adjacent_find(names.begin(), names.end(),
                            [](const std::string *a, const std::string *b) { return *a == *b; }) ==
         names.end();
}

// What threads take, besides the data they keep for an extraction.
uint64_t PrecheckMemory(int threads) {
  return static_cast<uint64_t>(threads) * kPrecheckThreadMemory;
}

int CheckThreads(int wanted, size_t jobs, uint64_t bound) {
  if (wanted <= 0) wanted = UsableCores();
  if (static_cast<size_t>(wanted) > jobs) wanted = static_cast<int>(jobs);
  return ThreadsWithin(wanted, bound, PrecheckMemory);
}

}  // namespace

void ZipDataPrecheck::Start() {
  archive *reader = input_.handle();
  // A stream has no directory to read ahead, nor offsets to read at.
  if (input_.isStream() || wanted_ == 1 ||
      (archive_format(reader) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_ZIP ||
      archive_filter_count(reader) != 1)
    return;
  FileStatus now;
  fd_.Reset(OpenInputFile(input_.path(), InputUse::kArchive, &now));
  if (fd_.get() < 0 || now.kind != FileKind::kRegular || !SameFile(now, input_.fileInfo())) return;
  try {
    std::string why;
    uint64_t directoryOffset = 0;
    if (!ReadZipDirectory(fd_.get(), now.size, 0, &entries_, &directoryOffset, &why)) return;
    size_t withData = 0;
    for (const ZipDirectoryEntry &entry : entries_) withData += entry.compressedSize > 0;
    if (withData < kFewestEntriesToPrecheck) return;
    // A reading command's threads count within its worker's own bound.
    uint64_t bound = CompressionMemoryBoundHere(0);
    if (keepData_) keptBudget_ = bound / 2 < kMostKeptBytes ? bound / 2 : kMostKeptBytes;
    int threads = CheckThreads(wanted_, withData, bound - keptBudget_);
    if (threads < 2) return;
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const ZipDirectoryEntry &a, const ZipDirectoryEntry &b) {
                       return a.localOffset < b.localOffset;
                     });
    if (!AllDistinct(entries_)) return;
    for (size_t i = 0; i < entries_.size(); ++i) {
      limits_.push_back(i + 1 < entries_.size() ? entries_[i + 1].localOffset : directoryOffset);
      const ZipDirectoryEntry &entry = entries_[i];
      ZipCheckJob job = {};
      job.method = entry.method;
      job.compressedSize = entry.compressedSize;
      job.crc = entry.crc;
      job.size = entry.size;
      job.wholeStream = true;  // libarchive reads every compressed byte and wants them all used
      job.keepData = keepData_ && entry.size <= keptBudget_ / 4;
      jobs_.push_back(job);
    }
    check_.reset(new ZipParallelCheck(
        fd_.get(), &jobs_, threads,
        [this](size_t index, ZipCheckJob *job) { return Prepare(index, job); },
        ZipKeptBound{keptBudget_, kKeptEntriesPerThread * static_cast<size_t>(threads)}));
  } catch (const std::bad_alloc &) {
    // Without room for the threads or their jobs, libarchive reads every entry.
    check_.reset();
  }
}

ZipDataPrecheck::~ZipDataPrecheck() { Stop(); }

void ZipDataPrecheck::Stop() { check_.reset(); }

bool ZipDataPrecheck::Prepare(size_t index, ZipCheckJob *job) {
  if (keepData_ && !job->keepData) {
    job->why = "too large to hold: read through libarchive";
    return false;
  }
  ZipEntryPlace place;
  if (!LocateZipEntry(fd_.get(), entries_[index], limits_[index], &place) ||
      !LocalHeaderAgrees(place.local, entries_[index])) {
    job->why = "its local header is not the directory's";
    return false;
  }
  job->dataStart = place.dataStart;
  return true;
}

bool ZipDataPrecheck::FoundWhole(archive_entry *entry, bool needed, std::string *data) {
  if (!started_) {
    started_ = true;
    Start();
  }
  if (!check_) return false;
  const char *name = EntryPathname(entry);
  while (name && next_ < entries_.size() && entries_[next_].name != name &&
         MayBeHidden(entries_[next_].name))
    check_->Drop(next_++);
  if (!name || next_ == entries_.size() || entries_[next_].name != name) {
    Stop();
    return false;
  }
  size_t index = next_++;
  const ZipDirectoryEntry &record = entries_[index];
  // Folders and links have no data to read.
  if (archive_entry_filetype(entry) != AE_IFREG) {
    check_->Drop(index);
    return false;
  }
  if (!archive_entry_size_is_set(entry) ||
      archive_entry_size(entry) != static_cast<la_int64_t>(record.size) ||
      (!record.name.empty() && record.name.back() == '/')) {
    Stop();
    return false;
  }
  if (!needed) {
    check_->Drop(index);
    return false;
  }
  check_->WaitFor(index);
  ZipCheckJob &job = jobs_[index];
  if (job.passed && data) data->swap(job.data);
  return job.passed;
}
