// l ARCHIVE [PATTERN...]: one line per entry and a total for people, or with
// -s one tab-separated line per entry for programs. libarchive does not tell
// the packed size of single entries, so the total gives the archive's.
#include <archive_entry.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <string>
#include <vector>

#include "depak/engine/commands/commands.h"
#include "depak/engine/commands/settings_in_effect.h"
#include "depak/engine/names/entry_name.h"
#include "depak/engine/names/name_filter.h"
#include "depak/engine/reading/archive_input.h"
#include "depak/engine/report/listing_rows.h"
#include "depak/engine/report/outcome.h"
#include "depak/engine/report/progress_meter.h"
#include "depak/engine/report/report.h"
#include "depak/engine/system/calendar_time.h"
#include "depak/engine/system/entry_names.h"
#include "depak/result_codes.h"

namespace {

// The letters of find -type, and h for a hard link.
char TypeLetter(archive_entry *entry) {
  if (EntryHardlink(entry)) return 'h';
  switch (archive_entry_filetype(entry)) {
    case AE_IFDIR:
      return 'd';
    case AE_IFLNK:
      return 'l';
    case AE_IFCHR:
      return 'c';
    case AE_IFBLK:
      return 'b';
    case AE_IFIFO:
      return 'p';
    case AE_IFSOCK:
      return 's';
    default:
      return 'f';
  }
}

const char *LinkTarget(archive_entry *entry) {
  if (const char *target = EntryHardlink(entry)) return target;
  return archive_entry_filetype(entry) == AE_IFLNK ? EntrySymlink(entry) : nullptr;
}

// UTC as "2024-05-01T12:00:00Z", local time as "2024-05-01 14:00 +0200".
std::string TimeText(archive_entry *entry, bool utc) {
  time_t when = archive_entry_mtime(entry);
  struct tm parts;
  long offset = 0;
  char text[40];
  if (!archive_entry_mtime_is_set(entry) ||
      !(utc ? UtcCalendarTime(when, &parts) : LocalCalendarTime(when, &parts, &offset)) ||
      !strftime(text, sizeof text, utc ? "%Y-%m-%dT%H:%M:%SZ" : "%Y-%m-%d %H:%M", &parts))
    return "-";
  if (utc) return text;
  long minutes = labs(offset) / 60;
  char zone[40];
  snprintf(zone, sizeof zone, " %c%02ld%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return text + std::string(zone);
}

// type, mode, size, time, name [, target]: the fields that doc/depak-commands.7 fixes.
std::vector<std::string> MachineFields(archive_entry *entry) {
  char mode[8];
  snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(archive_entry_perm(entry) & 07777));
  std::string size = "-";
  if (archive_entry_size_is_set(entry))
    size = std::to_string(static_cast<int64_t>(archive_entry_size(entry)));
  std::vector<std::string> fields = {std::string(1, TypeLetter(entry)), mode, size,
                                     TimeText(entry, true), EntryPathname(entry)};
  if (const char *target = LinkTarget(entry)) fields.push_back(target);
  return fields;
}

// A link's name and target in single quotes when either holds the arrow,
// so that "a -> b" as a name cannot pass for a link.
std::string PeopleName(archive_entry *entry) {
  std::string name = EscapedName(EntryPathname(entry));
  if (archive_entry_filetype(entry) == AE_IFDIR && (name.empty() || name.back() != '/'))
    name += '/';
  const char *rawTarget = LinkTarget(entry);
  if (!rawTarget) return name;
  std::string target = EscapedName(rawTarget);
  const char kArrow[] = " -> ";
  if (name.find(kArrow) == std::string::npos && target.find(kArrow) == std::string::npos &&
      name.find('\'') == std::string::npos && target.find('\'') == std::string::npos)
    return name + kArrow + target;
  auto quoted = [](const std::string &text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("\\'") : std::string(1, c);
    return out + "'";
  };
  return quoted(name) + kArrow + quoted(target);
}

ListingRow PeopleRow(archive_entry *entry) {
  bool sizeKnown = archive_entry_size_is_set(entry) != 0;
  uint64_t size = sizeKnown ? static_cast<uint64_t>(archive_entry_size(entry)) : 0;
  return ListingRow{TypeLetter(entry), sizeKnown, size, TimeText(entry, false), PeopleName(entry)};
}

}  // namespace

void RunList(const EngineRun &run) {
  ArchiveInput input;
  if (!OpenArchiveToRead(run, &input)) return;
  run.progress->SetTotals(0, input.fileInfo().size);
  NameFilter filter(run.command.names, run.command.exclusions);
  bool machine = run.command.machineListing;
  ListingRows rows(run.report->capacity());
  uint64_t entries = 0;
  uint64_t bytes = 0;
  while (archive_entry *entry = input.Next(run.report, run.outcome)) {
    if (!filter.Matches(CleanEntryName(EntryPathname(entry)))) continue;
    run.progress->StartEntry(EntryPathname(entry));
    if (machine)
      run.report->Fields(MachineFields(entry));
    else
      rows.Add(PeopleRow(entry));
    ++entries;
    if (archive_entry_size_is_set(entry)) bytes += static_cast<uint64_t>(archive_entry_size(entry));
    run.progress->BytesAt(input.position());
    run.progress->EntryDone();
  }
  if (!machine) {
    // A stream's size is known only as far as libarchive read it.
    std::string archiveSize = input.isStream() ? "read from standard input"
                                               : std::to_string(input.fileInfo().size) + " bytes";
    rows.Write(run.report, bytes, EntryCount(entries) + ", archive " + archiveSize);
    std::string comment = input.zipComment();
    if (!comment.empty()) run.report->Line("comment", comment);
  }
  if (!filter.ReportUnused(run.report)) run.outcome->Fail(kDepakNothingMatched);
}
