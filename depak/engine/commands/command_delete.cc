// d ARCHIVE PATTERN...: the archive is written anew without the entries that
// match; when none does, it is left untouched.
#include <errno.h>

#include "depak/engine/reading/archive_input.h"
#include "depak/engine/commands/commands.h"
#include "depak/engine/adding/compression_threads.h"
#include "depak/engine/update/entry_copy.h"
#include "depak/engine/names/name_filter.h"
#include "depak/engine/report/outcome.h"
#include "depak/engine/report/progress_meter.h"
#include "depak/engine/update/replacement_archive.h"
#include "depak/engine/report/report.h"
#include "depak/engine/commands/settings_in_effect.h"
#include "depak/engine/system/file_status.h"
#include "depak/engine/formats/write_format.h"
#include "depak/engine/update/zip_raw_output.h"
#include "depak/engine/update/zip_update.h"
#include "depak/result_codes.h"

namespace {

bool IsMissing(const std::string &path) {
  FileStatus info;
  return StatusOfTarget(path, &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}  // namespace

void RunDelete(const EngineRun &run) {
  const std::string &archivePath = run.command.archive;
  const WriteFormat *format = WritableFormatOf(run);
  if (!format) return;
  ReplacementArchive newArchive(run.report, run.outcome);
  ArchiveInput oldArchive;
  // A missing archive has nothing to lock (nor, perhaps, a folder for the lock): Open says it
  // is missing. Any other is read only once its lock is held.
  if (IsMissing(archivePath)) {
    oldArchive.Open(archivePath, NameCodePageOf(run), run.report, run.outcome);
    return;
  }
  int level = CompressionLevelOf(run);
  if (!newArchive.Lock(archivePath) ||
      !oldArchive.Open(newArchive.path(), NameCodePageOf(run), run.report, run.outcome) ||
      !newArchive.Create(*format, level,
                         CompressionThreadsHere(*format, level, run.command.threads,
                                                run.options.compressionMemoryBase),
                         &oldArchive.fileInfo()))
    return;
  run.progress->SetTotals(0, oldArchive.fileInfo().size);
  NameFilter filter(run.command.names, run.command.exclusions);
  uint64_t deleted = 0;
  auto matched = [&](const std::string &name) {
    if (!filter.Matches(name)) return false;
    run.report->Entry("deleted", name);
    ++deleted;
    return true;
  };
  uint64_t bytesDone = 0;
  ZipRawOutput rawOutput(&newArchive);
  if (!CopyOldEntries(&oldArchive, &newArchive, &rawOutput, *format, 0, 0, matched, run,
                      &bytesDone))
    return;
  if (!filter.ReportUnused(run.report)) run.outcome->Fail(kDepakNothingMatched);
  if (deleted == 0) return;
  oldArchive.Close();
  if (!newArchive.Commit()) return;
  run.report->Line("deleted " + EntryCount(deleted) + " from " + EscapedName(archivePath));
}
