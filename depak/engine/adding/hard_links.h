// Names of one file within one command (the same device and index): in a tar
// the second and later are stored as hard links to the first, which carries
// the data, through libarchive's link resolver. Zip and 7z have no hard
// links: there every name carries the data.
#pragma once

#include <archive_entry.h>

class HardLinks {
 public:
  // format: the ARCHIVE_FORMAT_* written; a format without hard links
  // makes a resolver that changes nothing.
  explicit HardLinks(int format);
  ~HardLinks();
  HardLinks(const HardLinks &) = delete;
  HardLinks &operator=(const HardLinks &) = delete;

  // For a regular file's entry about to be written: true when an earlier
  // entry of this command is the same file, and entry became a hard link to
  // it, without data. False (entry unchanged) otherwise, and for want of memory.
  bool LinkToEarlierName(archive_entry *entry);

 private:
  archive_entry_linkresolver *resolver_ = nullptr;  // null: every name carries its data
};
