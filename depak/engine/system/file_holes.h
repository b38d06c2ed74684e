// Where an open file holds data and where it has holes (stretches never
// written, which read as zeros and take no space on the disk).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

struct DataRange {
  uint64_t offset;
  uint64_t length;
};

// The most ranges told; a file cut into more is told as one range, whole.
const size_t kMostDataRanges = 4096;

// The stretches of the open file fd (of size bytes) that hold data, in order
// and apart, within size; the bytes between them are holes. A system or file
// system that cannot tell gives one range of the whole file. 0, or an errno
// value when the file cannot be asked.
int FileDataRanges(int fd, uint64_t size, std::vector<DataRange> *ranges);
