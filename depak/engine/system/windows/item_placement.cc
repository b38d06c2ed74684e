#include "depak/engine/system/item_placement.h"

#include <errno.h>
#include <fcntl.h>

#include "depak/engine/system/windows/handle_status.h"
#include "depak/engine/system/windows/handle_times.h"
#include "depak/engine/system/windows/long_path.h"
#include "depak/engine/system/windows/relative_open.h"
#include "depak/engine/system/windows/system_error.h"
#include "depak/engine/system/windows/wide_text.h"

namespace {

// The folder handle behind folderFd and name as one part; false with errno set.
bool FolderAndPart(int folderFd, const std::string &name, HANDLE *folder, std::wstring *part) {
  *folder = HandleOfDescriptor(folderFd);
  return *folder != INVALID_HANDLE_VALUE && PartName(name, part);
}

// True when part in folder is there with the read-only attribute. Windows
// refuses to rename over such a file, but Wine does not: the check stands in
// for the system's own wherever it is missing.
bool IsReadOnlyItem(HANDLE folder, const std::wstring &part) {
  HANDLE item;
  NTSTATUS status = OpenRelative(folder, part, FILE_READ_ATTRIBUTES, FILE_OPEN,
                                 FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT, &item);
  if (!NT_SUCCESS(status)) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool readOnly = GetFileInformationByHandle(item, &info) &&
                  (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  CloseHandle(item);
  return readOnly;
}

// Checks that the link just made is there as a link, and gives it its times.
int FinishLink(HANDLE folder, const std::wstring &part, const ItemTimes &times) {
  HANDLE link;
  NTSTATUS status =
      OpenRelative(folder, part, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | DELETE, FILE_OPEN,
                   FILE_OPEN_REPARSE_POINT, &link);
  // A system that answers success and makes nothing (as Wine does) makes no links.
  if (!NT_SUCCESS(status)) {
    errno = EPERM;
    return -1;
  }
  int result = 0;
  if (!IsLinkItem(link)) {
    errno = EPERM;
    result = -1;
  } else if (!SetHandleTimes(link, times)) {
    result = -1;
  }
  if (result != 0) {
    FILE_DISPOSITION_INFO gone = {TRUE};
    SetFileInformationByHandle(link, FileDispositionInfo, &gone, sizeof gone);
  }
  CloseHandle(link);
  return result;
}

}  // namespace

int CreateFileAt(int folderFd, const std::string &name) {
  HANDLE folder;
  std::wstring part;
  if (!FolderAndPart(folderFd, name, &folder, &part)) return -1;
  // The file gets the permissions that its folder hands down: Windows has no private mode.
  HANDLE handle;
  NTSTATUS status =
      OpenRelative(folder, part, GENERIC_WRITE, FILE_CREATE, FILE_NON_DIRECTORY_FILE, &handle);
  if (!NT_SUCCESS(status)) return FailFromStatus(status);
  return DescriptorOf(handle, _O_WRONLY);
}

int MakeSymlinkAt(int folderFd, const std::string &name, const char *target, LinkKind kind,
                  const ItemTimes &times) {
  HANDLE folder;
  std::wstring part;
  std::wstring folderPath;
  std::wstring wideTarget;
  if (!FolderAndPart(folderFd, name, &folder, &part) || !FinalPathOf(folder, &folderPath) ||
      !WideFromUtf8(target, &wideTarget))
    return -1;
  for (wchar_t &letter : wideTarget)
    if (letter == L'/') letter = L'\\';
  std::wstring link = folderPath + L"\\" + part;
  // The system stores the target's text as it is; nothing here resolves it.
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE |
                (kind == LinkKind::kToFolder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
  if (!CreateSymbolicLinkW(link.c_str(), wideTarget.c_str(), flags)) {
    DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
      errno = EEXIST;
      return -1;
    }
    // Without the privilege or developer mode, or a system too old for the flag.
    errno = error == ERROR_PRIVILEGE_NOT_HELD || error == ERROR_INVALID_PARAMETER
                ? EPERM
                : ErrnoFromSystemError(error);
    return -1;
  }
  return FinishLink(folder, part, times);
}

int MakeHardLinkAt(int targetFolderFd, const std::string &targetName, int folderFd,
                   const std::string &name) {
  HANDLE targetFolder;
  std::wstring targetPart;
  HANDLE folder;
  std::wstring part;
  if (!FolderAndPart(targetFolderFd, targetName, &targetFolder, &targetPart) ||
      !FolderAndPart(folderFd, name, &folder, &part))
    return -1;
  HANDLE target;
  NTSTATUS status =
      OpenRelative(targetFolder, targetPart, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                   FILE_OPEN, FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, &target);
  if (!NT_SUCCESS(status)) return FailFromStatus(status);
  if (IsLinkItem(target)) {
    CloseHandle(target);
    errno = ELOOP;
    return -1;
  }
  status = NameItem(target, FileLinkInformation, folder, part, false);
  CloseHandle(target);
  return NT_SUCCESS(status) ? 0 : FailFromStatus(status);
}

int RemoveAt(int folderFd, const std::string &name) {
  HANDLE folder;
  std::wstring part;
  if (!FolderAndPart(folderFd, name, &folder, &part)) return -1;
  HANDLE item;
  NTSTATUS status = OpenRelative(folder, part, DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN,
                                 FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT, &item);
  if (!NT_SUCCESS(status)) return FailFromStatus(status);
  BY_HANDLE_FILE_INFORMATION info;
  int result = 0;
  FILE_DISPOSITION_INFO gone = {TRUE};
  if (!GetFileInformationByHandle(item, &info)) {
    result = FailFromLastError();
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !IsLinkItem(item)) {
    // A link to a folder goes; a folder itself is not removed here.
    errno = EISDIR;
    result = -1;
  } else if (!SetFileInformationByHandle(item, FileDispositionInfo, &gone, sizeof gone)) {
    result = FailFromLastError();
  }
  CloseHandle(item);
  return result;
}

int MoveAt(int folderFd, const std::string &from, const std::string &to, bool replace) {
  HANDLE folder;
  std::wstring fromPart;
  std::wstring toPart;
  if (!FolderAndPart(folderFd, from, &folder, &fromPart) || !PartName(to, &toPart)) return -1;
  if (replace && IsReadOnlyItem(folder, toPart)) {
    errno = EACCES;
    return -1;
  }
  HANDLE item;
  NTSTATUS status = OpenRelative(folder, fromPart, DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN,
                                 FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT, &item);
  if (!NT_SUCCESS(status)) return FailFromStatus(status);
  // Without replace the file system itself refuses a name that exists.
  status = NameItem(item, FileRenameInformation, folder, toPart, replace);
  CloseHandle(item);
  return NT_SUCCESS(status) ? 0 : FailFromStatus(status);
}
