#include "depak/engine/system/item_look.h"

#include <errno.h>

#include "depak/engine/system/windows/handle_times.h"
#include "depak/engine/system/windows/relative_open.h"
#include "depak/engine/system/windows/system_error.h"

namespace {

const int64_t kSecondsFrom1601To1970 = 11644473600LL;
const int64_t kTicksPerSecond = 10000000;  // FILETIME counts 100 ns

// False for a time not set, or one before 1601 or too late for a FILETIME.
bool FileTimeOf(const ItemTime &time, FILETIME *fileTime) {
  if (!time.set || time.seconds < -kSecondsFrom1601To1970 ||
      time.seconds > INT64_MAX / kTicksPerSecond - kSecondsFrom1601To1970 - 1)
    return false;
  uint64_t ticks = static_cast<uint64_t>(time.seconds + kSecondsFrom1601To1970) * kTicksPerSecond +
                   static_cast<uint64_t>(time.nanoseconds > 0 ? time.nanoseconds / 100 : 0);
  fileTime->dwLowDateTime = static_cast<DWORD>(ticks);
  fileTime->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return true;
}

}  // namespace

bool SetHandleTimes(HANDLE handle, const ItemTimes &times) {
  FILETIME access;
  FILETIME modification;
  bool hasAccess = FileTimeOf(times.access, &access);
  bool hasModification = FileTimeOf(times.modification, &modification);
  if (!hasAccess && !hasModification) return true;
  if (SetFileTime(handle, nullptr, hasAccess ? &access : nullptr,
                  hasModification ? &modification : nullptr))
    return true;
  FailFromLastError();
  return false;
}

// Windows keeps no permission bits, so there is nothing to take away.
unsigned CreationMask() { return 0; }

// The mode is not kept: a read-only attribute would stop a later -y from
// replacing the file, which Linux allows.
int SetFileLook(int fd, unsigned, const ItemTimes &times) {
  HANDLE handle = HandleOfDescriptor(fd);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  return SetHandleTimes(handle, times) ? 0 : -1;
}

int SetFolderLookAt(int folderFd, const std::string &name, unsigned, const ItemTimes *times) {
  HANDLE root = HandleOfDescriptor(folderFd);
  std::wstring part;
  if (root == INVALID_HANDLE_VALUE || !PartName(name, &part)) return -1;
  HANDLE handle;
  NTSTATUS status = OpenRelative(
      root, part, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_OPEN,
      FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT, &handle);
  if (!NT_SUCCESS(status)) return FailFromStatus(status);
  int result = 0;
  if (IsLinkItem(handle)) {
    errno = ELOOP;
    result = -1;
  } else if (times && !SetHandleTimes(handle, *times)) {
    result = -1;
  }
  CloseHandle(handle);
  return result;
}
