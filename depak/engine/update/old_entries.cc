#include "depak/engine/update/old_entries.h"

#include <archive.h>
#include <archive_entry.h>

#include <vector>

#include "depak/engine/command.h"
#include "depak/engine/formats/zip_directory.h"
#include "depak/engine/formats/zip_entry_time.h"
#include "depak/engine/names/entry_name.h"
#include "depak/engine/reading/archive_input.h"
#include "depak/engine/reading/stored_names.h"
#include "depak/engine/report/outcome.h"
#include "depak/engine/report/report.h"
#include "depak/engine/system/code_page.h"
#include "depak/engine/system/entry_names.h"
#include "depak/engine/system/file_status.h"
#include "depak/engine/system/input_file.h"
#include "depak/engine/system/scoped_fd.h"
#include "depak/engine/update/reading_coverage.h"
#include "depak/result_codes.h"

namespace {

bool FromZipDirectory(const std::string &path, const FileStatus &old, unsigned nameCodePage,
                      OldEntries *entries) {
  FileStatus now;
  ScopedFd fd(OpenInputFile(path, InputUse::kArchiveTarget, &now));
  if (fd.get() < 0 || now.kind != FileKind::kRegular || !SameFile(now, old)) return false;
  std::vector<ZipDirectoryEntry> records;
  uint64_t directoryOffset = 0;
  std::string why;
  if (!ReadZipDirectory(fd.get(), now.size, 0, &records, &directoryOffset, &why)) return false;
  OldEntries found;
  CodePageText codePage;
  codePage.Choose(nameCodePage, DefaultNameCodePage());
  for (const ZipDirectoryEntry &record : records) {
    ZipEntryTime time;
    if (!ZipRecordTime(record.record, &time)) return false;
    std::string name = ZipRecordNameAsRead(record.record, &codePage);
    bool folder = !name.empty() && name.back() == '/';
    found[CleanEntryName(name)] = OldEntry{time.seconds, time.precision, folder};
  }
  entries->swap(found);
  return true;
}

// The entries from the archive's headers, the reading's problems given to
// run's report and outcome; false when the update that follows could not
// write the archive anew from such a reading (reading_coverage.h).
bool FromHeaders(const std::string &path, unsigned nameCodePage, OldEntries *entries,
                 const EngineRun &run) {
  ArchiveInput input;
  if (!input.Open(path, nameCodePage, run.report, run.outcome)) return false;
  Outcome readOutcome;
  // A zip read here has DOS times, or libarchive's reading of them: two seconds.
  bool zip = false;
  std::string problem;
  while (archive_entry *entry = input.Next(run.report, &readOutcome)) {
    zip = (archive_format(input.handle()) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP;
    (*entries)[CleanEntryName(EntryPathname(entry))] = OldEntry{
        archive_entry_mtime(entry), zip ? 2 : 1, archive_entry_filetype(entry) == AE_IFDIR};
    if (input.SkipData(nullptr, &problem) != DataResult::kRead) {
      ReportFailure(run.report, run.outcome, kDepakDamagedArchive, "damaged entry",
                    EntryPathname(entry), problem);
      return false;
    }
  }
  return ReadingCoversArchive(input, readOutcome, run);
}

}  // namespace

bool ReadOldEntries(const std::string &path, const FileStatus &old, unsigned nameCodePage,
                    OldEntries *entries, const EngineRun &run) {
  if (FromZipDirectory(path, old, nameCodePage, entries)) return true;
  // Read without a word first: the copy that follows reads the archive again
  // and reports its warnings then, and an archive that is up to date is left
  // as it is. Only a reading that the update cannot build on is read again
  // to report why.
  Report silent(nullptr, 0);
  Outcome ignored;
  EngineRun quiet{run.command, run.options, &silent, &ignored, run.progress};
  OldEntries found;
  if (FromHeaders(path, nameCodePage, &found, quiet)) {
    entries->swap(found);
    return true;
  }
  FromHeaders(path, nameCodePage, &found, run);
  return false;
}

bool IsNewerThan(int64_t modified, const OldEntry &entry) {
  return modified - entry.modified >= entry.precision;
}
