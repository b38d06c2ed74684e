#include "depak/engine/system/link_target.h"

#include <errno.h>
#include <windows.h>

#include "depak/engine/system/windows/long_path.h"
#include "depak/engine/system/windows/relative_open.h"
#include "depak/engine/system/windows/system_error.h"
#include "depak/engine/system/windows/wide_text.h"

std::string FolderOf(const std::string &path) {
  size_t separator = path.find_last_of("/\\");
  if (separator == std::string::npos) {
    // "C:name" lies in the current folder of drive C.
    return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
  }
  bool atRoot = separator == 0 || (separator == 2 && path[1] == ':');
  return path.substr(0, atRoot ? separator + 1 : separator);
}

// The system resolves the whole chain of links when the file is opened; a
// link that leads nowhere is not followed and fails (ENOENT).
bool FollowLinks(const std::string &path, std::string *target, int *error) {
  *target = path;
  std::wstring full;
  if (!LongPathOf(path, &full)) {
    *error = errno;
    return false;
  }
  DWORD attributes = GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    *error = ErrnoFromSystemError(GetLastError());
    return *error == ENOENT;
  }
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
  HANDLE handle = CreateFileW(full.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = ErrnoFromSystemError(GetLastError());
    return false;
  }
  std::wstring resolved;
  bool found = FinalPathOf(handle, &resolved) && Utf8FromWide(resolved.c_str(), target);
  if (!found) *error = errno;
  CloseHandle(handle);
  return found;
}
