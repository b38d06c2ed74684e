#include "depak/engine/update/entry_copy.h"

#include <archive.h>
#include <archive_entry.h>
#include <stdint.h>
#include <string.h>

#include <map>
#include <string>

#include "depak/engine/reading/archive_input.h"
#include "depak/engine/command.h"
#include "depak/engine/names/entry_name.h"
#include "depak/engine/interruption.h"
#include "depak/engine/report/outcome.h"
#include "depak/engine/report/progress_meter.h"
#include "depak/engine/update/reading_coverage.h"
#include "depak/engine/update/replacement_archive.h"
#include "depak/engine/report/report.h"
#include "depak/engine/system/entry_names.h"
#include "depak/result_codes.h"

namespace {

const char kZeros[64 * 1024] = {};

// Sparse entries come in blocks with holes between them; the new archive
// gets the holes as zeros.
bool WriteZerosTo(ReplacementArchive *output, int64_t *written, int64_t offset,
                  std::string *problem) {
  while (*written < offset) {
    int64_t gap = offset - *written;
    size_t size =
        gap < static_cast<int64_t>(sizeof kZeros) ? static_cast<size_t>(gap) : sizeof kZeros;
    if (!output->WriteData(kZeros, size, problem)) return false;
    *written += static_cast<int64_t>(size);
  }
  return true;
}

// Writes entry's header, then the data of the current entry of input (the
// same entry, or the one a hard link took its data from).
bool CopyEntry(ArchiveInput *input, archive_entry *entry, ReplacementArchive *output,
               const EngineRun &run) {
  std::string name = EntryPathname(entry);
  std::string problem;
  if (!output->WriteHeader(entry, &problem)) {
    ReportFailure(run.report, run.outcome, kDepakCannotWrite, "cannot copy entry", name, problem);
    return false;
  }
  int64_t written = 0;
  DataResult result = input->ReadData(
      [&](const void *block, size_t size, int64_t offset, std::string *sinkProblem) {
        if (!WriteZerosTo(output, &written, offset, sinkProblem)) return false;
        written = offset + static_cast<int64_t>(size);
        return output->WriteData(block, size, sinkProblem);
      },
      run.progress, &problem);
  bool trailingHoleWritten = result != DataResult::kRead || !archive_entry_size_is_set(entry) ||
                             WriteZerosTo(output, &written, archive_entry_size(entry), &problem);
  if (!trailingHoleWritten) result = DataResult::kSinkFailed;
  if (result == DataResult::kRead) return true;
  if (result == DataResult::kInterrupted) return !StopsForInterruption(run.report, run.outcome);
  DataFailure failure = result == DataResult::kDamaged
                            ? input->FailureOfData()
                            : DataFailure{kDepakCannotWrite, "cannot copy entry"};
  ReportFailure(run.report, run.outcome, failure.result, failure.what, name, problem);
  return false;
}

// Hard links of a tar take their data from an earlier entry. When that entry
// is left out, the first link kept becomes a file with the data, read from a
// second reading of the old archive, and the later links link to it.
class LinkedData {
 public:
  LinkedData(ArchiveInput *input, ReplacementArchive *output, const EngineRun &run)
      : input_(input), output_(output), run_(run) {}

  void Met(const std::string &name, archive_entry *entry, bool leftOut) {
    ++met_;
    // Links after a file of the same name take the data of that one.
    if (leftOut && archive_entry_filetype(entry) == AE_IFREG && !EntryHardlink(entry)) {
      leftOut_[name] = met_;
      carrier_.erase(name);
    }
  }

  // Copies entry, a kept one; false when it fails (reported).
  bool Copy(const std::string &name, archive_entry *entry) {
    const char *link = EntryHardlink(entry);
    if (!link || HasData(entry)) return CopyEntry(input_, entry, output_, run_);
    std::string target = CleanEntryName(link);
    auto carrier = carrier_.find(target);
    if (carrier != carrier_.end()) {
      archive_entry_copy_hardlink(entry, carrier->second.c_str());
      return CopyEntry(input_, entry, output_, run_);
    }
    auto source = leftOut_.find(target);
    if (source == leftOut_.end()) return CopyEntry(input_, entry, output_, run_);
    // What the first reading reported is not said twice.
    Report silent(nullptr, 0);
    Outcome ignored;
    ArchiveInput second;
    archive_entry *data = nullptr;
    if (second.Open(input_->path(), input_->nameCodePage(), &silent, &ignored))
      for (uint64_t at = 0; at < source->second && (data = second.Next(&silent, &ignored));) ++at;
    if (!data) {
      ReportFailure(run_.report, run_.outcome, kDepakCannotWrite, "cannot copy entry", name,
                    "the data of the file it links to cannot be read again");
      return false;
    }
    archive_entry_set_hardlink(entry, nullptr);
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_size(entry, archive_entry_size(data));
    leftOut_.erase(source);
    carrier_[target] = name;
    return CopyEntry(&second, entry, output_, run_);
  }

 private:
  static bool HasData(archive_entry *entry) {
    return archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0;
  }

  ArchiveInput *input_;
  ReplacementArchive *output_;
  const EngineRun &run_;
  uint64_t met_ = 0;                            // entries read so far
  std::map<std::string, uint64_t> leftOut_;     // a file left out, and where it was met
  std::map<std::string, std::string> carrier_;  // a file left out, and the link holding its data
};

// A name that ends in a slash is a folder's to readers of tar and zip (they
// would then read the file's data as headers, or drop it): an entry of
// another kind keeps its name without the slashes, the name that x gives it,
// and so does a hard link to it.
std::string WithoutTrailingSlashes(std::string name) {
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  return name;
}

bool EndsInSlash(const char *name) { return name && *name && name[strlen(name) - 1] == '/'; }

void KeepAsNoFolder(archive_entry *entry) {
  if (archive_entry_filetype(entry) == AE_IFDIR) return;
  if (EndsInSlash(EntryPathname(entry)))
    SetEntryPathname(entry, WithoutTrailingSlashes(EntryPathname(entry)).c_str());
  if (EndsInSlash(EntryHardlink(entry)))
    SetEntryHardlink(entry, WithoutTrailingSlashes(EntryHardlink(entry)).c_str());
}

}  // namespace

bool CopyEntries(ArchiveInput *input, ReplacementArchive *output,
                 const std::function<bool(const std::string &name)> &leaveOut,
                 const EngineRun &run) {
  Outcome readOutcome;
  LinkedData links(input, output, run);
  while (archive_entry *entry = input->Next(run.report, &readOutcome)) {
    KeepAsNoFolder(entry);
    std::string name = CleanEntryName(EntryPathname(entry));
    bool leftOut = leaveOut(name);
    links.Met(name, entry, leftOut);
    if (leftOut) continue;
    if (!links.Copy(name, entry)) return false;
    run.progress->EntryDone();
  }
  // A warned entry is copied as it was read.
  if (!ReadingCoversArchive(*input, readOutcome, run)) return false;
  if (readOutcome.failed()) run.outcome->Fail(readOutcome.result());
  return true;
}
