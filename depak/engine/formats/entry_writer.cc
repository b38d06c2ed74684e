#include "depak/engine/formats/entry_writer.h"

#include <archive.h>
#include <archive_entry.h>

#include "depak/engine/report/library_problem.h"
#include "depak/engine/system/entry_names.h"
#include "depak/engine/system/thread_locale.h"
#include "depak/engine/names/utf8_text.h"
#include "depak/engine/formats/write_format.h"

namespace {

// libarchive's zip writer sets the UTF-8 flag from the thread's character
// set, so a name that is not UTF-8 is written under the byte-only C locale.
int WriteHeaderAsBytes(archive *writer, archive_entry *entry) {
  ScopedThreadLocale bytes(ThreadCharset::kBytes);
  return archive_write_header(writer, entry);
}

}  // namespace

bool WriteEntryHeader(archive *writer, const WriteFormat &format, archive_entry *entry,
                      std::string *problem) {
  bool utf8 = IsValidUtf8(EntryPathname(entry));
  int status = !utf8 && format.format == ARCHIVE_FORMAT_ZIP ? WriteHeaderAsBytes(writer, entry)
                                                            : archive_write_header(writer, entry);
  // A warning is a name that pax stores as bytes: the entry is written.
  if (status >= ARCHIVE_WARN) return true;
  *problem = LibraryProblem(writer);
  return false;
}

bool WriteEntryData(archive *writer, const void *data, size_t size, std::string *problem) {
  la_ssize_t written = archive_write_data(writer, data, size);
  if (written == static_cast<la_ssize_t>(size)) return true;
  *problem = LibraryProblem(writer);
  return false;
}
