// l ARCHIVE [PATTERN...]: one line per entry and a total. libarchive does not
// tell the packed size of single entries, so the total gives the archive's.
#include <archive_entry.h>
#include <inttypes.h>
#include <stdio.h>
#include <time.h>

#include "depak/engine/archive_input.h"
#include "depak/engine/commands.h"
#include "depak/engine/entry_name.h"
#include "depak/engine/name_filter.h"
#include "depak/engine/outcome.h"
#include "depak/engine/progress_meter.h"
#include "depak/engine/report.h"
#include "depak/result_codes.h"

namespace {

const char kRule[] = "----------  ---------- -----  ----";

// Right-aligned in ten columns, or "-" when the entry carries no size, which keeps it apart from a
// size of 0.
std::string SizeText(archive_entry *entry) {
  char text[32];
  if (archive_entry_size_is_set(entry))
    snprintf(text, sizeof text, "%10" PRId64, static_cast<int64_t>(archive_entry_size(entry)));
  else
    snprintf(text, sizeof text, "%10s", "-");
  return text;
}

std::string TimeText(archive_entry *entry) {
  time_t when = archive_entry_mtime(entry);
  struct tm local;
  char text[32];
  // An unset time, one that localtime_r cannot convert and one that does not format all end in the
  // same padded dash, so the name column stays in line. The test of strftime's result also keeps
  // an unfilled buffer from being returned.
  if (!archive_entry_mtime_is_set(entry) || !localtime_r(&when, &local) ||
      !strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local))
    return "-                ";
  return text;
}

// A folder "docs" shows as "docs/", a symbolic link as "a -> b", a hard link as "a link to b".
// Names and targets are escaped separately, before the marks are added.
std::string NameText(archive_entry *entry) {
  std::string text = EscapedName(archive_entry_pathname(entry));
  // The test for empty must come first: back() on an empty string is undefined.
  if (archive_entry_filetype(entry) == AE_IFDIR && (text.empty() || text.back() != '/'))
    text += '/';
  if (const char *target = archive_entry_symlink(entry)) text += " -> " + EscapedName(target);
  if (const char *target = archive_entry_hardlink(entry)) text += " link to " + EscapedName(target);
  return text;
}

}  // namespace

// Works from the headers alone and never asks for an entry's data. A pattern that matched nothing
// fails the run only after the table and its total are out.
void RunList(const EngineRun &run) {
  ArchiveInput input;
  if (!input.Open(run.command.archive, run.report, run.outcome)) return;
  run.progress->SetTotals(0, static_cast<uint64_t>(input.fileInfo().st_size));
  NameFilter filter(run.command.names);
  uint64_t entries = 0;
  uint64_t bytes = 0;
  run.report->Line("      size  date       time   name");
  run.report->Line(kRule);
  while (archive_entry *entry = input.Next(run.report, run.outcome)) {
    // Patterns are matched against the cleaned name, while NameText shows the name as stored.
    if (!filter.Matches(CleanEntryName(archive_entry_pathname(entry)))) continue;
    run.report->Line(SizeText(entry) + "  " + TimeText(entry) + "  " + NameText(entry));
    ++entries;
    // An entry without a size is counted but adds nothing, so the total covers only the known
    // sizes.
    if (archive_entry_size_is_set(entry)) bytes += static_cast<uint64_t>(archive_entry_size(entry));
    // No ReadData call here moves the progress, so the position is passed on by hand.
    run.progress->BytesAt(input.position());
    run.progress->EntryDone();
  }
  run.report->Line(kRule);
  char size[32];
  snprintf(size, sizeof size, "%10" PRIu64, bytes);
  run.report->Line(std::string(size) + "                     " + EntryCount(entries) +
                   ", archive " + std::to_string(input.fileInfo().st_size) + " bytes");
  if (!filter.ReportUnused(run.report)) run.outcome->Fail(kDepakNothingMatched);
}
