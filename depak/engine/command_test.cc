// t ARCHIVE [PATTERN...]: every file's data is read and checked as the
// format allows (checksums, sizes); damaged entries are named.
#include <archive_entry.h>

#include "depak/engine/archive_input.h"
#include "depak/engine/commands.h"
#include "depak/engine/entry_name.h"
#include "depak/engine/name_filter.h"
#include "depak/engine/outcome.h"
#include "depak/engine/progress_meter.h"
#include "depak/engine/report.h"
#include "depak/result_codes.h"

void RunTest(const EngineRun &run) {
  ArchiveInput input;
  if (!input.Open(run.command.archive, run.report, run.outcome)) return;
  run.progress->SetTotals(0, static_cast<uint64_t>(input.fileInfo().st_size));
  NameFilter filter(run.command.names);
  uint64_t tested = 0;
  Outcome damage;
  while (archive_entry *entry = input.Next(run.report, &damage)) {
    if (!filter.Matches(CleanEntryName(archive_entry_pathname(entry)))) continue;
    std::string problem;
    ++tested;
    DataResult result = input.ReadData(DataSink(), run.progress, &problem);
    // An interruption is reported by the next look for an entry.
    if (result != DataResult::kRead && result != DataResult::kInterrupted) {
      run.report->Line("damaged entry", archive_entry_pathname(entry), problem);
      damage.Fail(kDepakDamagedArchive);
    }
    run.progress->EntryDone();
  }
  if (damage.failed()) run.outcome->Fail(damage.result());
  if (!filter.ReportUnused(run.report)) run.outcome->Fail(kDepakNothingMatched);
  // Warnings are listed above and in the result; they are not errors.
  bool errors = damage.failed() && damage.result() != kDepakWarnings;
  run.report->Line("tested " + EntryCount(tested) + ": " + (errors ? "errors found" : "no errors"));
}
