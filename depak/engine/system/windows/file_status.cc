/*
 * Answers what a file is, by descriptor or by name, with StatusOfHandle doing the reading for
 * both. A name is opened just for the question; StatusOfName and StatusOfTarget differ in one
 * flag, which decides whether a link is examined itself or followed.
 */
#include "depak/engine/system/file_status.h"

#include <errno.h>
#include <io.h>
#include <windows.h>

#include "depak/engine/system/windows/handle_status.h"

namespace {

// Reading a file's attributes is not subject to sharing: this opens what
// others hold exclusively, and reads nothing of it.
int StatusThroughName(const std::string &path, DWORD flags, FileStatus *status) {
  // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
  HANDLE handle =
      OpenByName(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  int result = StatusOfHandle(handle, status);
  // The errno that StatusOfHandle set must outlast the closing of the handle.
  int error = errno;
  CloseHandle(handle);
  errno = error;
  return result;
}

}  // namespace

bool SameFile(const FileStatus &a, const FileStatus &b) {
  // An index is unique within one volume only, so the device has to match too.
  return a.device == b.device && a.index == b.index;
}

int StatusOfOpenFile(int fd, FileStatus *status) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  return StatusOfHandle(handle, status);
}

int StatusOfName(const std::string &path, FileStatus *status) {
  return StatusThroughName(path, FILE_FLAG_OPEN_REPARSE_POINT, status);
}

int StatusOfTarget(const std::string &path, FileStatus *status) {
  return StatusThroughName(path, 0, status);
}
