#include "depak/engine/update/entry_copy.h"

#include <archive.h>
#include <archive_entry.h>
#include <stdint.h>

#include "depak/engine/reading/archive_input.h"
#include "depak/engine/command.h"
#include "depak/engine/names/entry_name.h"
#include "depak/engine/interruption.h"
#include "depak/engine/report/outcome.h"
#include "depak/engine/report/progress_meter.h"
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
  bool damaged = result == DataResult::kDamaged;
  ReportFailure(run.report, run.outcome, damaged ? kDepakDamagedArchive : kDepakCannotWrite,
                damaged ? "damaged entry" : "cannot copy entry", name, problem);
  return false;
}

}  // namespace

bool CopyEntries(ArchiveInput *input, ReplacementArchive *output,
                 const std::function<bool(const std::string &name)> &leaveOut,
                 const EngineRun &run) {
  Outcome readOutcome;
  while (archive_entry *entry = input->Next(run.report, &readOutcome)) {
    if (leaveOut(CleanEntryName(EntryPathname(entry)))) continue;
    if (!CopyEntry(input, entry, output, run)) return false;
    run.progress->EntryDone();
  }
  // A warned entry is copied as it was read; anything the reading passed
  // over (a damaged stretch, a damaged or nameless entry) would be lost.
  bool whole = !input->passedOverDamage() &&
               (!readOutcome.failed() || readOutcome.result() == kDepakWarnings);
  if (whole) {
    if (readOutcome.failed()) run.outcome->Fail(readOutcome.result());
    return true;
  }
  int16_t why = input->passedOverDamage() ? kDepakDamagedArchive : readOutcome.result();
  if (why == kDepakInterrupted || why == kDepakOutOfMemory)
    run.outcome->Fail(why);
  else
    ReportFailure(run.report, run.outcome, why, "cannot update archive", input->path(),
                  "what cannot be read of it would be lost; it is left as it was");
  return false;
}
