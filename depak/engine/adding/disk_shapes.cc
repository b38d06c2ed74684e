#include "depak/engine/adding/disk_shapes.h"

#include <archive.h>

DiskShapes::DiskShapes(int format) {
  if ((format & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_TAR) return;
  tar_ = true;
  resolver_ = archive_entry_linkresolver_new();
  if (resolver_) archive_entry_linkresolver_set_strategy(resolver_, format);
}

DiskShapes::~DiskShapes() {
  if (resolver_) archive_entry_linkresolver_free(resolver_);
}

bool DiskShapes::LinkToEarlierName(archive_entry *entry) {
  if (!resolver_ || archive_entry_filetype(entry) != AE_IFREG || archive_entry_nlink(entry) < 2)
    return false;
  // The tar strategy keeps a copy of the first name it sees and turns each
  // later one into a link to it, its size unset.
  archive_entry *spare = nullptr;
  archive_entry_linkify(resolver_, &entry, &spare);
  return entry && archive_entry_hardlink(entry) != nullptr;
}

int DiskShapes::MarkHoles(archive_entry *entry, int fd, uint64_t size,
                          std::vector<DataRange> *holes) {
  holes->clear();
  if (!tar_ || size == 0) return 0;
  std::vector<DataRange> ranges;
  int error = FileDataRanges(fd, size, &ranges);
  if (error != 0) return error;
  uint64_t data = 0;
  for (const DataRange &range : ranges) data += range.length;
  if (data == size) return 0;
  // A file of holes alone still ends in a range, of no data, at its size.
  if (ranges.empty()) ranges.push_back(DataRange{size, 0});
  for (const DataRange &range : ranges)
    archive_entry_sparse_add_entry(entry, static_cast<la_int64_t>(range.offset),
                                   static_cast<la_int64_t>(range.length));
  *holes = ranges;
  return 0;
}

bool ZerosInHoles(const std::vector<DataRange> &ranges, uint64_t offset, const char *data,
                  size_t size) {
  if (ranges.empty()) return true;
  const uint64_t end = offset + size;
  uint64_t holeStart = 0;
  // The holes lie before each range and after the last.
  for (size_t i = 0; i <= ranges.size() && holeStart < end; ++i) {
    uint64_t holeEnd = i < ranges.size() ? ranges[i].offset : end;
    uint64_t from = holeStart > offset ? holeStart : offset;
    uint64_t to = holeEnd < end ? holeEnd : end;
    for (uint64_t at = from; at < to; ++at)
      if (data[at - offset] != 0) return false;
    if (i < ranges.size()) holeStart = ranges[i].offset + ranges[i].length;
  }
  return true;
}
