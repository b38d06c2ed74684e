#include "depak/engine/system/entry_names.h"

#include <archive.h>
#include <archive_entry.h>

#include <string>

#include "depak/engine/system/windows/wide_text.h"

const char *EntryPathname(archive_entry *entry) { return archive_entry_pathname_utf8(entry); }

const char *EntrySymlink(archive_entry *entry) { return archive_entry_symlink_utf8(entry); }

const char *EntryHardlink(archive_entry *entry) { return archive_entry_hardlink_utf8(entry); }

// Set as wide text, libarchive's own form on Windows: its writers convert
// that straight to what the format stores, never through the code page.
void SetEntryPathname(archive_entry *entry, const char *name) {
  std::wstring wide;
  if (WideFromUtf8(name, &wide))
    archive_entry_copy_pathname_w(entry, wide.c_str());
  else
    archive_entry_set_pathname_utf8(entry, name);
}

void SetEntrySymlink(archive_entry *entry, const char *target) {
  std::wstring wide;
  if (WideFromUtf8(target, &wide))
    archive_entry_copy_symlink_w(entry, wide.c_str());
  else
    archive_entry_set_symlink_utf8(entry, target);
}

bool StoreNamesAsUtf8(archive *writer, int archiveFormat) {
  if ((archiveFormat & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_ZIP) return true;
  return archive_write_set_format_option(writer, "zip", "hdrcharset", "UTF-8") == ARCHIVE_OK;
}
