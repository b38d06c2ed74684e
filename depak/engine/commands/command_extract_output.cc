// x and e with "-o -": the data of each selected file, one after another in
// the archive's order, goes to standard output, and nothing is made on
// disk. Folders, links and special files have no data there and are passed
// over; the report names each file whose data went out.
#include <archive_entry.h>
#include <errno.h>
#include <string.h>

#include <vector>

#include "depak/engine/commands/commands.h"
#include "depak/engine/commands/settings_in_effect.h"
#include "depak/engine/interruption.h"
#include "depak/engine/names/entry_name.h"
#include "depak/engine/names/name_filter.h"
#include "depak/engine/reading/archive_input.h"
#include "depak/engine/report/outcome.h"
#include "depak/engine/report/progress_meter.h"
#include "depak/engine/report/report.h"
#include "depak/engine/system/disk_full.h"
#include "depak/engine/system/entry_names.h"
#include "depak/engine/system/scoped_fd.h"
#include "depak/engine/system/standard_streams.h"
#include "depak/result_codes.h"

namespace {

const size_t kZeroBlockSize = 64 * 1024;

// A file's data as one run of bytes on a stream, which cannot go back: the
// holes of a sparse entry become zeros, up to the size the header gives.
class DataOnStream {
 public:
  explicit DataOnStream(int fd) : fd_(fd) {}

  bool Put(const void *block, size_t size, int64_t offset, std::string *problem) {
    if (offset < at_) {
      *problem = "its data comes out of order, which a stream cannot take";
      return false;
    }
    return ZerosTo(offset, problem) && Write(block, size, problem);
  }

  // Zeros up to offset (an entry's end after a last hole).
  bool ZerosTo(int64_t offset, std::string *problem) {
    if (offset > at_ && zeros_.empty()) zeros_.resize(kZeroBlockSize);
    while (offset > at_) {
      uint64_t gap = static_cast<uint64_t>(offset - at_);
      if (!Write(zeros_.data(), gap < zeros_.size() ? gap : zeros_.size(), problem)) return false;
    }
    return true;
  }

  void StartEntry() { at_ = 0; }
  int error() const { return error_; }

 private:
  bool Write(const void *bytes, size_t size, std::string *problem) {
    error_ = WriteEveryByte(fd_, bytes, size);
    if (error_ != 0) *problem = strerror(error_);
    at_ += static_cast<int64_t>(size);
    return error_ == 0;
  }

  int fd_;
  int64_t at_ = 0;
  int error_ = 0;
  std::vector<char> zeros_;
};

bool HasDataHere(archive_entry *entry) {
  mode_t type = archive_entry_filetype(entry);
  return type == AE_IFREG || type == 0;
}

}  // namespace

void RunExtractToOutput(const EngineRun &run) {
  ArchiveInput input;
  if (!OpenArchiveToRead(run, &input)) return;
  ScopedFd output(DuplicateStandardOutput());
  if (output.get() < 0) {
    ReportFailure(run.report, run.outcome, kDepakCannotWrite, "cannot write to standard output",
                  "-", strerror(errno));
    return;
  }
  run.progress->SetTotals(0, input.fileInfo().size);
  NameFilter filter(run.command.names);
  DataOnStream stream(output.get());
  uint64_t extracted = 0;
  while (archive_entry *entry = input.Next(run.report, run.outcome)) {
    std::string name = CleanEntryName(EntryPathname(entry));
    if (!filter.Matches(name) || !HasDataHere(entry)) continue;
    stream.StartEntry();
    std::string problem;
    DataResult result =
        input.ReadData([&](const void *block, size_t size, int64_t offset,
                           std::string *why) { return stream.Put(block, size, offset, why); },
                       run.progress, &problem);
    if (result == DataResult::kRead && archive_entry_size_is_set(entry) &&
        !stream.ZerosTo(archive_entry_size(entry), &problem))
      result = DataResult::kSinkFailed;
    if (result == DataResult::kInterrupted) {
      StopsForInterruption(run.report, run.outcome);
      return;
    }
    if (result == DataResult::kDamaged) {
      ReportFailure(run.report, run.outcome, kDepakDamagedArchive, "damaged entry", name, problem);
    } else if (result == DataResult::kSinkFailed) {
      ReportFailure(run.report, run.outcome,
                    IsDiskFull(stream.error()) ? kDepakDiskFull : kDepakCannotWrite,
                    "cannot write to standard output", name, problem);
      // What follows would not reach the reader either.
      if (stream.error() != 0) return;
    } else {
      ++extracted;
      run.report->Entry("extracted", name);
    }
    run.progress->EntryDone();
  }
  if (!WorkInterrupted() && !filter.ReportUnused(run.report))
    run.outcome->Fail(kDepakNothingMatched);
  if (!output.Close()) {
    ReportFailure(run.report, run.outcome, kDepakCannotWrite, "cannot write to standard output",
                  "-", strerror(errno));
  }
  run.report->Line("extracted " + EntryCount(extracted) + " to standard output");
}
