// What a tar keeps of how files lie on the disk, within one command: the
// names of one file (the same device and index) as hard links to the first,
// which carries the data, through libarchive's link resolver; a file's holes
// as a sparse entry. Zip and 7z have neither: every name carries its data,
// holes as zeros.
#pragma once

#include <archive_entry.h>
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "depak/engine/system/file_holes.h"

class DiskShapes {
 public:
  // format: the ARCHIVE_FORMAT_* written; one that is no tar changes nothing.
  explicit DiskShapes(int format);
  ~DiskShapes();
  DiskShapes(const DiskShapes &) = delete;
  DiskShapes &operator=(const DiskShapes &) = delete;

  // For a regular file's entry about to be written: true when an earlier
  // entry of this command is the same file, and entry became a hard link to
  // it, without data. False (entry unchanged) otherwise, and for want of memory.
  bool LinkToEarlierName(archive_entry *entry);

  // For a regular file's entry: when the open file fd of size bytes has
  // holes, records its data ranges in entry (the tar writer then leaves the
  // holes out) and in holes. 0, or an errno value when the file cannot be asked.
  int MarkHoles(archive_entry *entry, int fd, uint64_t size, std::vector<DataRange> *holes);

 private:
  bool tar_ = false;
  archive_entry_linkresolver *resolver_ = nullptr;  // null: every name carries its data
};

// True when size bytes read at offset are zeros wherever holes (the data
// ranges that MarkHoles found) had none: a file written to since it was asked
// would otherwise lose what went into a hole.
bool ZerosInHoles(const std::vector<DataRange> &ranges, uint64_t offset, const char *data,
                  size_t size);
