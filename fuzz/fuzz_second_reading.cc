#include "fuzz/fuzz_second_reading.h"

#include <archive.h>
#include <archive_entry.h>
#include <errno.h>

#include "fuzz/fuzz_check.h"

namespace {

// Written out here rather than taken from the engine, so that a change of
// the engine's registrations cannot change its oracle too.
void SupportEveryFormat(archive *a) {
  archive_read_support_filter_all(a);
  archive_read_support_format_ar(a);
  archive_read_support_format_cpio(a);
  archive_read_support_format_lha(a);
  archive_read_support_format_tar(a);
  archive_read_support_format_xar(a);
  archive_read_support_format_warc(a);
  archive_read_support_format_7zip(a);
  archive_read_support_format_cab(a);
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  archive_read_support_format_iso9660(a);
  archive_read_support_format_zip(a);
}

}  // namespace

SecondReading ReadAgain(const std::string &path) {
  SecondReading reading = {false, false, 0, false};
  archive *a = archive_read_new();
  FuzzRequire(a != nullptr, "libarchive can start a reading");
  SupportEveryFormat(a);
  reading.opened = archive_read_open_filename(a, path.c_str(), 64 * 1024) == ARCHIVE_OK;
  // No format chosen and libarchive's own error for that: not an archive.
  reading.noArchive = !reading.opened && archive_format(a) == 0 && archive_errno(a) == EILSEQ;
  if (reading.opened) {
    archive_entry *entry;
    int status;
    // A damaged header is passed over as bsdtar does: a bounded number of retries.
    int retries = 0;
    for (;;) {
      status = archive_read_next_header(a, &entry);
      if (status == ARCHIVE_RETRY && ++retries < 10000) continue;
      if (status != ARCHIVE_OK && status != ARCHIVE_WARN) break;
      ++reading.headers;
      if (archive_read_data_skip(a) < ARCHIVE_WARN) break;
    }
    reading.clean = status == ARCHIVE_EOF;
  }
  archive_read_free(a);
  return reading;
}
