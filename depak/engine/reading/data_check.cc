/*
 * Checks entries one at a time in archive order: data that the precheck's threads already found
 * whole is skipped, the rest is read through libarchive and dropped, and a failure is reported
 * without ending the walk.
 */
#include "depak/engine/reading/data_check.h"

#include <archive_entry.h>

#include "depak/engine/reading/archive_input.h"
#include "depak/engine/names/entry_name.h"
#include "depak/engine/names/name_filter.h"
#include "depak/engine/report/outcome.h"
#include "depak/engine/report/progress_meter.h"
#include "depak/engine/report/report.h"
#include "depak/engine/system/entry_names.h"
#include "depak/engine/reading/zip_data_precheck.h"
#include "depak/result_codes.h"

uint64_t CheckEveryEntrysData(ArchiveInput *input, NameFilter *filter, int threads, Report *report,
                              Outcome *outcome, ProgressMeter *progress) {
  ZipDataPrecheck precheck(*input, threads);
  uint64_t read = 0;
  while (archive_entry *entry = input->Next(report, outcome)) {
    bool selected = !filter || filter->Matches(CleanEntryName(EntryPathname(entry)));
    // Asked before the filter's answer is acted on: the precheck pairs entries with its directory
    // records in order, so one it never heard of would make the next names disagree and end its
    // work.
    bool whole = precheck.FoundWhole(entry, selected);
    if (!selected) continue;
    std::string problem;
    ++read;
    DataResult result = whole ? input->SkipData(progress, &problem)
                              : input->ReadData(DataSink(), progress, &problem);
    // An interruption is reported by the next look for an entry.
    if (result != DataResult::kRead && result != DataResult::kInterrupted) {
      DataFailure failure = input->FailureOfData();
      ReportFailure(report, outcome, failure.result, failure.what, EntryPathname(entry), problem);
    }
    if (progress) progress->EntryDone();
  }
  return read;
}
