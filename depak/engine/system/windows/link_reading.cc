#include "depak/engine/system/link_reading.h"

#include <errno.h>
#include <string.h>
#include <windows.h>
#include <winioctl.h>

#include <vector>

#include "depak/engine/system/windows/handle_status.h"
#include "depak/engine/system/windows/system_error.h"
#include "depak/engine/system/windows/wide_text.h"

namespace {

// The reparse data of a symbolic link or a junction, as the file system
// gives it (the user-mode headers do not declare it).
struct ReparseData {
  DWORD tag;
  WORD dataLength;
  WORD reserved;
  WORD substituteOffset;
  WORD substituteLength;
  WORD printOffset;
  WORD printLength;
};
const size_t kSymlinkFlagsSize = sizeof(ULONG);  // a symbolic link's flags, before its names

// The stored name without the prefix of the system's own namespace.
std::wstring WithoutSystemPrefix(std::wstring name) {
  if (name.compare(0, 4, L"\\??\\") == 0) name.erase(0, 4);
  return name;
}

}  // namespace

int ReadLinkTarget(const std::string &path, uint64_t, std::string *target) {
  HANDLE handle =
      OpenByName(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE) return errno;
  std::vector<char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD size = 0;
  bool read = DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                              static_cast<DWORD>(buffer.size()), &size, nullptr);
  DWORD error = read ? NO_ERROR : GetLastError();
  CloseHandle(handle);
  if (error == ERROR_NOT_A_REPARSE_POINT) return EINVAL;
  if (error != NO_ERROR) return ErrnoFromSystemError(error);
  ReparseData data;
  if (size < sizeof data) return EIO;
  memcpy(&data, buffer.data(), sizeof data);
  size_t names = sizeof data;
  if (data.tag == IO_REPARSE_TAG_SYMLINK)
    names += kSymlinkFlagsSize;
  else if (data.tag != IO_REPARSE_TAG_MOUNT_POINT)
    return EINVAL;
  // The name meant for people, as the link was made; the one for the system where it has none.
  bool printed = data.printLength > 0;
  size_t offset = names + (printed ? data.printOffset : data.substituteOffset);
  size_t length = printed ? data.printLength : data.substituteLength;
  if (offset + length > size || length % sizeof(wchar_t) != 0) return EIO;
  std::wstring wide(length / sizeof(wchar_t), L'\0');
  memcpy(&wide[0], buffer.data() + offset, length);
  if (!printed) wide = WithoutSystemPrefix(wide);
  if (!Utf8FromWide(wide.c_str(), target)) return errno;
  for (char &character : *target)
    if (character == '\\') character = '/';
  return 0;
}
