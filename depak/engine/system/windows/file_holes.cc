/*
 * Lists the parts of an open file that hold data by asking the file system for a sparse file's
 * allocated ranges, and falls back to one range over the whole file when that answer can't be had
 * or used, so that no data passes for a hole.
 */
#include "depak/engine/system/file_holes.h"

#include <errno.h>
#include <io.h>
#include <windows.h>
#include <winioctl.h>

#include "depak/engine/system/windows/system_error.h"

int FileDataRanges(int fd, uint64_t size, std::vector<DataRange> *ranges) {
  ranges->clear();
  const std::vector<DataRange> whole = {{0, size}};
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  // Only a file marked sparse has holes on Windows.
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info) ||
      !(info.dwFileAttributes & FILE_ATTRIBUTE_SPARSE_FILE)) {
    *ranges = whole;
    return 0;
  }
  FILE_ALLOCATED_RANGE_BUFFER query;
  query.FileOffset.QuadPart = 0;
  query.Length.QuadPart = static_cast<LONGLONG>(size);
  FILE_ALLOCATED_RANGE_BUFFER found[64];
  for (;;) {
    DWORD bytes = 0;
    BOOL done = DeviceIoControl(handle, FSCTL_QUERY_ALLOCATED_RANGES, &query, sizeof query, found,
                                sizeof found, &bytes, nullptr);
    // ERROR_MORE_DATA comes with found filled, so those ranges are kept and the loop goes on.
    if (!done && GetLastError() != ERROR_MORE_DATA) {
      *ranges = whole;
      return 0;
    }
    DWORD count = bytes / sizeof found[0];
    for (DWORD i = 0; i < count; ++i) {
      uint64_t start = static_cast<uint64_t>(found[i].FileOffset.QuadPart);
      uint64_t length = static_cast<uint64_t>(found[i].Length.QuadPart);
      // A range may run past size and is cut there: with size 100000, one of 65536 bytes at 65536
      // keeps 34464.
      uint64_t end = start + length < size ? start + length : size;
      uint64_t at = ranges->empty() ? 0 : ranges->back().offset + ranges->back().length;
      if (start >= size) break;
      // Ranges must rise without overlap; a list cut short at kMostDataRanges would hide data.
      if (start < at || end <= start || ranges->size() == kMostDataRanges) {
        *ranges = whole;
        return 0;
      }
      ranges->push_back(DataRange{start, end - start});
    }
    // A file that is all hole ends here with an empty list.
    if (done || count == 0) return 0;
    // More ranges than fitted: ask again from the end of the last one.
    uint64_t next = ranges->back().offset + ranges->back().length;
    query.FileOffset.QuadPart = static_cast<LONGLONG>(next);
    query.Length.QuadPart = static_cast<LONGLONG>(size - next);
  }
}
