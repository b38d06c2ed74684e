#include "depak/engine/system/lock_file.h"

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "depak/engine/system/windows/handle_status.h"
#include "depak/engine/system/windows/long_path.h"
#include "depak/engine/system/windows/system_error.h"

namespace {

// Why a lock file could not be opened when Windows says only "access denied".
int DeniedBecause(const std::string &path, bool *tryAgain) {
  std::wstring wide;
  DWORD attributes =
      LongPathOf(path, &wide) ? GetFileAttributesW(wide.c_str()) : INVALID_FILE_ATTRIBUTES;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return ELOOP;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return EISDIR;
  // A lock file that its holder removed keeps its name until every waiter has closed it, and
  // cannot be opened meanwhile.
  *tryAgain = true;
  return EACCES;
}

}  // namespace

int OpenLockFile(const std::string &path, FileStatus *status, bool *tryAgain) {
  *tryAgain = false;
  // Everyone shares the file (the byte-range lock is what excludes); a link in its place is
  // opened as itself and refused.
  HANDLE handle =
      OpenByName(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_ACCESS_DENIED) errno = DeniedBecause(path, tryAgain);
    return -1;
  }
  int error = StatusOfHandle(handle, status) != 0 ? errno : 0;
  if (error == 0 && status->kind == FileKind::kLink) error = ELOOP;
  if (error != 0) {
    CloseHandle(handle);
    errno = error;
    return -1;
  }
  return DescriptorOf(handle, _O_RDONLY);
}

int TryLockFile(int fd) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  OVERLAPPED start = {};
  if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                 &start))
    return 0;
  if (GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING) {
    errno = EWOULDBLOCK;
    return -1;
  }
  return FailFromLastError();
}

int RemoveLockFile(const std::string &path) {
  std::wstring wide;
  if (!LongPathOf(path, &wide)) return -1;
  return DeleteFileW(wide.c_str()) ? 0 : FailFromLastError();
}

void PauseMilliseconds(long milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }
