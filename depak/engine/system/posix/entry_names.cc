/*
 * Reads and sets entry names through libarchive's plain char calls, with no conversion of its own.
 * The functions that choose a name encoding do nothing and report success.
 */
#include "depak/engine/system/entry_names.h"

#include <archive_entry.h>

const char *EntryPathname(archive_entry *entry) { return archive_entry_pathname(entry); }

const char *EntrySymlink(archive_entry *entry) { return archive_entry_symlink(entry); }

const char *EntryHardlink(archive_entry *entry) { return archive_entry_hardlink(entry); }

// libarchive copies the string, so name need not outlive the call; the two setters below work the
// same way.
void SetEntryPathname(archive_entry *entry, const char *name) {
  archive_entry_copy_pathname(entry, name);
}

void SetEntrySymlink(archive_entry *entry, const char *target) {
  archive_entry_copy_symlink(entry, target);
}

void SetEntryHardlink(archive_entry *entry, const char *target) {
  archive_entry_copy_hardlink(entry, target);
}

bool StoreNamesAsUtf8(archive *, int) { return true; }

bool ReadNamesAsUtf8(archive *) { return true; }

bool ReadNamesAsBytes(archive *) { return true; }

bool EntryPathBytes(archive_entry *entry, std::string *bytes) {
  const char *name = archive_entry_pathname(entry);
  // Without a name *bytes is left as it was.
  if (!name) return false;
  *bytes = name;
  return true;
}
