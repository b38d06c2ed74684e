/*
 * Reads, writes, flushes and resizes files at the level of the Windows handle under a C runtime
 * descriptor. Each call takes the handle from HandleOf first and gives up with EBADF when there is
 * none. The file position comes from the caller with each transfer, and a transfer may do less
 * than was asked, so callers have to go on from the count returned.
 */
#include "depak/engine/system/file_io.h"

#include <errno.h>
#include <io.h>
#include <windows.h>

#include "depak/engine/system/windows/system_error.h"

namespace {

// ReadFile and WriteFile take a 32-bit count; larger calls do part of the work.
const size_t kLargestTransfer = 1u << 30;

HANDLE HandleOf(int fd) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) errno = EBADF;
  return handle;
}

// An offset of 0x100000005 becomes Offset 5 and OffsetHigh 1.
OVERLAPPED PositionAt(uint64_t offset) {
  OVERLAPPED position = {};
  position.Offset = static_cast<DWORD>(offset);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return position;
}

}  // namespace

ssize_t ReadFileAt(int fd, void *buffer, size_t size, uint64_t offset) {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  OVERLAPPED position = PositionAt(offset);
  DWORD done = 0;
  // Without the cap, a size of exactly 4 GiB would be cut to 0 by the cast and look like the end
  // of the file.
  DWORD count = static_cast<DWORD>(size < kLargestTransfer ? size : kLargestTransfer);
  if (ReadFile(handle, buffer, count, &done, &position)) return static_cast<ssize_t>(done);
  // With a position given, a read that starts at or past the end fails with this error; callers
  // get 0 for it, as from pread.
  if (GetLastError() == ERROR_HANDLE_EOF) return 0;
  return FailFromLastError();
}

ssize_t WriteFileAt(int fd, const void *bytes, size_t size, uint64_t offset) {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  OVERLAPPED position = PositionAt(offset);
  DWORD done = 0;
  DWORD count = static_cast<DWORD>(size < kLargestTransfer ? size : kLargestTransfer);
  if (WriteFile(handle, bytes, count, &done, &position)) return static_cast<ssize_t>(done);
  return FailFromLastError();
}

int SyncFile(int fd) {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  return FlushFileBuffers(handle) ? 0 : FailFromLastError();
}

int ResizeFile(int fd, uint64_t size) {
  HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  FILE_END_OF_FILE_INFO end = {};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end)
             ? 0
             : FailFromLastError();
}
