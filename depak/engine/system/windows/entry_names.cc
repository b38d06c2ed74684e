#include "depak/engine/system/entry_names.h"

#include <archive.h>
#include <archive_entry.h>

#include <string>

#include "depak/engine/system/windows/wide_text.h"

// On Windows libarchive keeps names in their wide form and turns that into
// UTF-8 only through the ANSI code page, which loses every character the
// code page lacks. So names are read and set as wide text and converted
// here; what it holds only as UTF-8 or in the code page it gives itself.

namespace {

// The UTF-8 of wide in *kept; null when wide holds an unpaired surrogate.
const char *Utf8Of(const wchar_t *wide, std::string *kept) {
  return Utf8FromWide(wide, kept) ? kept->c_str() : nullptr;
}

// Sets one of the entry's names in its wide form, or as UTF-8 when it has none.
void SetName(archive_entry *entry, const char *name,
             void (*setWide)(archive_entry *, const wchar_t *),
             void (*setUtf8)(archive_entry *, const char *)) {
  std::wstring wide;
  if (WideFromUtf8(name, &wide))
    setWide(entry, wide.c_str());
  else
    setUtf8(entry, name);
}

}  // namespace

const char *EntryPathname(archive_entry *entry) {
  thread_local std::string kept;
  const wchar_t *wide = archive_entry_pathname_w(entry);
  return wide ? Utf8Of(wide, &kept) : archive_entry_pathname_utf8(entry);
}

const char *EntrySymlink(archive_entry *entry) {
  thread_local std::string kept;
  const wchar_t *wide = archive_entry_symlink_w(entry);
  return wide ? Utf8Of(wide, &kept) : archive_entry_symlink_utf8(entry);
}

const char *EntryHardlink(archive_entry *entry) {
  thread_local std::string kept;
  const wchar_t *wide = archive_entry_hardlink_w(entry);
  return wide ? Utf8Of(wide, &kept) : archive_entry_hardlink_utf8(entry);
}

void SetEntryPathname(archive_entry *entry, const char *name) {
  SetName(entry, name, archive_entry_copy_pathname_w, archive_entry_set_pathname_utf8);
}

void SetEntrySymlink(archive_entry *entry, const char *target) {
  SetName(entry, target, archive_entry_copy_symlink_w, archive_entry_set_symlink_utf8);
}

void SetEntryHardlink(archive_entry *entry, const char *target) {
  SetName(entry, target, archive_entry_copy_hardlink_w, archive_entry_set_hardlink_utf8);
}

bool StoreNamesAsUtf8(archive *writer, int archiveFormat) {
  if ((archiveFormat & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_ZIP) return true;
  return archive_write_set_format_option(writer, "zip", "hdrcharset", "UTF-8") == ARCHIVE_OK;
}

bool ReadNamesAsUtf8(archive *reader) {
  for (const char *format : {"zip", "tar", "cpio"})
    if (archive_read_set_format_option(reader, format, "hdrcharset", "UTF-8") != ARCHIVE_OK)
      return false;
  return true;
}

bool ReadNamesAsBytes(archive *reader) {
  for (const char *format : {"tar", "cpio"})
    if (archive_read_set_format_option(reader, format, "hdrcharset", "ISO-8859-1") != ARCHIVE_OK)
      return false;
  return true;
}

bool EntryPathBytes(archive_entry *entry, std::string *bytes) {
  const wchar_t *wide = archive_entry_pathname_w(entry);
  if (!wide) return false;
  bytes->clear();
  for (; *wide; ++wide) {
    if (static_cast<unsigned>(*wide) > 0xff) return false;
    bytes->push_back(static_cast<char>(*wide));
  }
  return true;
}
