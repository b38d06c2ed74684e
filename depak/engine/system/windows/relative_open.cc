/*
 * Works on items by one name inside an open folder, so the path above that folder is not walked
 * again between steps. A descriptor gives the root handle, PartName checks and converts the name,
 * and OpenRelative opens it; the item handle can then be tested by IsLinkItem or named anew by
 * NameItem. The native calls return an NTSTATUS, which FailFromStatus turns into errno.
 */
#include "depak/engine/system/windows/relative_open.h"

#include <errno.h>
#include <fcntl.h>
#include <io.h>

#include <vector>

#include "depak/engine/system/windows/system_error.h"
#include "depak/engine/system/windows/wide_text.h"

HANDLE HandleOfDescriptor(int fd) {
  // The descriptor still owns this handle, so it is closed through fd and not with CloseHandle.
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) errno = EBADF;
  return handle;
}

bool PartName(const std::string &name, std::wstring *part) {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of("/\\:") != std::string::npos) {
    errno = EINVAL;
    return false;
  }
  return WideFromUtf8(name.c_str(), part);
}

NTSTATUS OpenRelative(HANDLE root, const std::wstring &part, ACCESS_MASK access, ULONG disposition,
                      ULONG options, HANDLE *handle) {
  UNICODE_STRING name;
  name.Buffer = const_cast<PWSTR>(part.c_str());
  // Lengths here are in bytes without the closing null: "abc" gives 6. The buffer is borrowed from
  // part.
  name.Length = name.MaximumLength = static_cast<USHORT>(part.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, root, nullptr);
  IO_STATUS_BLOCK status;
  // FILE_SYNCHRONOUS_IO_NONALERT is refused unless the access includes SYNCHRONIZE, so both are
  // added here whatever the caller asks for.
  return NtCreateFile(handle, access | SYNCHRONIZE, &attributes, &status, nullptr,
                      FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      disposition, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
}

int FailFromStatus(NTSTATUS status) {
  errno = ErrnoFromSystemError(RtlNtStatusToDosError(status));
  return -1;
}

bool IsLinkItem(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO tag;
  // What cannot be told is taken for a link: it is never followed.
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return true;
  return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         IsReparseTagNameSurrogate(tag.ReparseTag);
}
bool FinalPathOf(HANDLE handle, std::wstring *path) {
  DWORD size = GetFinalPathNameByHandleW(handle, nullptr, 0, VOLUME_NAME_DOS);
  // *path is overwritten even when the call then fails.
  path->assign(size, L'\0');
  DWORD length =
      size == 0 ? 0 : GetFinalPathNameByHandleW(handle, &(*path)[0], size, VOLUME_NAME_DOS);
  if (length == 0 || length >= size) {
    FailFromLastError();
    return false;
  }
  path->resize(length);
  return true;
}

NTSTATUS NameItem(HANDLE item, FILE_INFORMATION_CLASS how, HANDLE root, const std::wstring &part,
                  bool replace) {
  // The rename and the link information have the same layout.
  ULONG nameBytes = static_cast<ULONG>(part.size() * sizeof(wchar_t));
  // The structure already holds one character of the name, so this is slightly more than enough.
  std::vector<char> buffer(sizeof(FILE_RENAME_INFORMATION) + nameBytes);
  FILE_RENAME_INFORMATION *info = reinterpret_cast<FILE_RENAME_INFORMATION *>(buffer.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  // The name is taken relative to root, which may be another folder than the item's own.
  info->RootDirectory = root;
  info->FileNameLength = nameBytes;
  memcpy(info->FileName, part.data(), nameBytes);
  IO_STATUS_BLOCK status;
  return NtSetInformationFile(item, &status, info, static_cast<ULONG>(buffer.size()), how);
}
