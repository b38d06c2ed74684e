#include "depak/engine/system/file_holes.h"

#include <errno.h>
#include <unistd.h>

int FileDataRanges(int fd, uint64_t size, std::vector<DataRange> *ranges) {
  ranges->clear();
  const std::vector<DataRange> whole = {{0, size}};
  uint64_t at = 0;
  while (at < size) {
    off_t data = lseek(fd, static_cast<off_t>(at), SEEK_DATA);
    // ENXIO: no data after at, the rest is a hole.
    if (data < 0 && errno == ENXIO) break;
    if (data < 0 && (errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP)) {
      *ranges = whole;
      return 0;
    }
    if (data < 0) return errno;
    off_t hole = lseek(fd, data, SEEK_HOLE);
    if (hole < 0) return errno;
    uint64_t start = static_cast<uint64_t>(data);
    uint64_t end = static_cast<uint64_t>(hole) < size ? static_cast<uint64_t>(hole) : size;
    if (start >= size) break;
    // A file that changes while it is asked may answer out of order.
    if (start < at || end <= start || ranges->size() == kMostDataRanges) {
      *ranges = whole;
      return 0;
    }
    ranges->push_back(DataRange{start, end - start});
    at = end;
  }
  return 0;
}
