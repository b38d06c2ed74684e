// t ARCHIVE [PATTERN...]: every file's data is read and checked as the
// format allows (checksums, sizes); damaged entries are named.
#include "depak/engine/commands/commands.h"
#include "depak/engine/commands/settings_in_effect.h"
#include "depak/engine/names/name_filter.h"
#include "depak/engine/reading/archive_input.h"
#include "depak/engine/reading/data_check.h"
#include "depak/engine/report/outcome.h"
#include "depak/engine/report/progress_meter.h"
#include "depak/engine/report/report.h"
#include "depak/result_codes.h"

void RunTest(const EngineRun &run) {
  ArchiveInput input;
  if (!OpenArchiveToRead(run, &input)) return;
  run.progress->SetTotals(0, input.fileInfo().size);
  NameFilter filter(run.command.names, run.command.exclusions);
  Outcome damage;
  uint64_t tested =
      CheckEveryEntrysData(&input, &filter, run.command.threads, run.report, &damage, run.progress);
  if (damage.failed()) run.outcome->Fail(damage.result());
  if (!filter.ReportUnused(run.report)) run.outcome->Fail(kDepakNothingMatched);
  // Warnings are listed above and in the result; they are not errors.
  bool errors = damage.failed() && damage.result() != kDepakWarnings;
  run.report->Line("tested " + EntryCount(tested) + ": " + (errors ? "errors found" : "no errors"));
}
