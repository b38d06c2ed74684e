/*
 * Marks running archive work with a shared lock on the first byte of a per-user file, and asks
 * about it by trying for an exclusive lock on that byte. Taking the lock makes the folder and file
 * when they are absent; asking opens only what exists, so a question leaves nothing behind. The
 * open handle carries the lock, so it has to stay open as long as the work runs.
 */
#include "depak/library/windows/running_lock.h"

#include <stdlib.h>
#include <wchar.h>

namespace {

const wchar_t kFolderName[] = L"\\depak";
const wchar_t kLockFileName[] = L"\\running.lock";
// An environment variable holds at most 32767 units, plus its terminator.
const DWORD kMostFolderUnits = 32768;

// An absolute folder: a drive's "X:\..." or a share's "\\server\...".
bool IsAbsolute(const wchar_t *folder) {
  return (folder[0] != L'\0' && folder[1] == L':' && folder[2] == L'\\') ||
         (folder[0] == L'\\' && folder[1] == L'\\');
}

bool IsPlainFolder(const wchar_t *path) {
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// The lock file's path, from malloc, its folder made when create says so;
// null when LOCALAPPDATA names no usable folder.
wchar_t *LockFilePath(bool create) {
  size_t room = kMostFolderUnits + wcslen(kFolderName) + wcslen(kLockFileName);
  wchar_t *path = static_cast<wchar_t *>(malloc(room * sizeof(wchar_t)));
  DWORD length = path ? GetEnvironmentVariableW(L"LOCALAPPDATA", path, kMostFolderUnits) : 0;
  // The length is 0 for an unset variable or a failed malloc, and at least kMostFolderUnits for a
  // value that does not fit; both end the test before path is read.
  bool usable = length > 0 && length < kMostFolderUnits && IsAbsolute(path) && IsPlainFolder(path);
  if (usable) {
    wcscat(path, kFolderName);
    // The result is ignored because the folder may exist already; the check after it decides.
    if (create) CreateDirectoryW(path, nullptr);
    usable = IsPlainFolder(path);
  }
  if (!usable) {
    free(path);
    return nullptr;
  }
  wcscat(path, kLockFileName);
  return path;
}

HANDLE OpenLockFile(bool create) {
  wchar_t *path = LockFilePath(create);
  if (!path) return INVALID_HANDLE_VALUE;
  // Full sharing lets several holders and a question have the file open together.
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, so that the check below sees the link and
  // not its target.
  HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            create ? OPEN_ALWAYS : OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  free(path);
  BY_HANDLE_FILE_INFORMATION information;
  if (file != INVALID_HANDLE_VALUE &&
      (!GetFileInformationByHandle(file, &information) ||
       (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)) {
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

bool LockFirstByte(HANDLE file, DWORD flags) {
  // Zeroed, so the range starts at offset 0. Windows can lock bytes past the end of a file, so the
  // file may stay empty.
  OVERLAPPED at = {};
  return LockFileEx(file, flags, 0, 1, 0, &at) != 0;
}

}  // namespace

HANDLE AcquireRunningLock(void) {
  HANDLE file = OpenLockFile(true);
  // Shared: it waits only for a question of IsArchiveWorkRunning to end.
  if (file != INVALID_HANDLE_VALUE && !LockFirstByte(file, 0)) {
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

void ReleaseRunningLock(HANDLE lock) {
  if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
}

int16_t IsArchiveWorkRunning(void) {
  HANDLE file = OpenLockFile(false);
  if (file == INVALID_HANDLE_VALUE) return 0;
  // An exclusive lock is refused while anyone holds the shared one.
  int16_t running = 0;
  if (LockFirstByte(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY)) {
    OVERLAPPED at = {};
    UnlockFileEx(file, 0, 1, 0, &at);
  } else {
    // Any other error counts as no work running.
    running = GetLastError() == ERROR_LOCK_VIOLATION ? 1 : 0;
  }
  CloseHandle(file);
  return running;
}
