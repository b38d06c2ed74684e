// The names in archive entries (path, link targets) as the engine keeps
// them: UTF-8 on every system. On Linux they are libarchive's own bytes, so a
// name that is not UTF-8 passes unchanged; on Windows they go through
// libarchive's UTF-8 and wide forms, never the ANSI code page.
#pragma once

#include <string>

struct archive;
struct archive_entry;

// The entry's path, symbolic link target and hard link target; null when
// the entry has none (or, on Windows, when it cannot be shown as UTF-8).
// The text lasts until the entry changes and, on Windows, until the next
// call of the same function in the thread: copy it to keep it.
const char *EntryPathname(archive_entry *entry);
const char *EntrySymlink(archive_entry *entry);
const char *EntryHardlink(archive_entry *entry);

// Sets the entry's path, symbolic link target or hard link target to a copy
// of name.
void SetEntryPathname(archive_entry *entry, const char *name);
void SetEntrySymlink(archive_entry *entry, const char *target);
void SetEntryHardlink(archive_entry *entry, const char *target);

// Makes writer, whose format is archive_format, store names as UTF-8 where
// the format lets it choose (zip's UTF-8 flag); false when libarchive
// refused. On Linux the engine's UTF-8 locale already does that.
bool StoreNamesAsUtf8(archive *writer, int archiveFormat);

// Makes reader take names that an archive does not mark (zip without the
// UTF-8 flag, tar and cpio headers) as UTF-8, as systems that make such
// archives now write them; false when libarchive refused. On Linux the
// engine's UTF-8 locale already does that.
bool ReadNamesAsUtf8(archive *reader);

// Makes reader give the names of tar and cpio headers byte for byte, for
// EntryPathBytes; false when libarchive refused. On Linux they come so already;
// on Windows, where a name that is not UTF-8 has no form above, each byte
// becomes the character of its value (ISO 8859-1).
bool ReadNamesAsBytes(archive *reader);

// The bytes of the entry's path, from a reader set up by ReadNamesAsBytes;
// false when it has none.
bool EntryPathBytes(archive_entry *entry, std::string *bytes);
