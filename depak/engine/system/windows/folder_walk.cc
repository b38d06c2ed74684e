/*
 * Makes, opens and examines folders, either by a whole path or by one name inside a folder that is
 * already open. OpenFolderPath gives the first descriptor, and the calls ending in At go down from
 * it one name at a time, so a later change to the path above does not lead them elsewhere. Whole
 * paths may lead through links; OpenFolderAt refuses a link and LookAt reports it as one. Handles
 * either end up in a descriptor that the caller closes, or are closed here.
 */
#include "depak/engine/system/folder_walk.h"

#include <errno.h>
#include <fcntl.h>

#include "depak/engine/system/windows/handle_status.h"
#include "depak/engine/system/windows/long_path.h"
#include "depak/engine/system/windows/relative_open.h"
#include "depak/engine/system/windows/system_error.h"
#include "depak/engine/system/windows/wide_text.h"

namespace {

const ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;

// A folder handle as a descriptor, when it is a folder and not a reparse point.
int FolderDescriptor(HANDLE handle) {
  // Takes over the handle: it is closed on failure or handed on to DescriptorOf. Only the
  // directory attribute is tested here; OpenFolderAt turns links away before it calls.
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    // The last error is turned into errno before CloseHandle can replace it.
    FailFromLastError();
    CloseHandle(handle);
    return -1;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(handle);
    errno = ENOTDIR;
    return -1;
  }
  return DescriptorOf(handle, _O_RDONLY);
}

}  // namespace

int MakeFolderPath(const std::string &path) {
  std::wstring full;
  if (!LongPathOf(path, &full)) return -1;
  // The root is neither trimmed nor created.
  size_t root = LongPathRootLength(full);
  while (full.size() > root && full.back() == L'\\') full.pop_back();
  for (size_t end = full.find(L'\\', root);; end = full.find(L'\\', end + 1)) {
    // For \\?\C:\a\b the loop makes \\?\C:\a, then \\?\C:\a\b, where end is npos and substr takes
    // the whole path. Folders that exist already are passed over.
    std::wstring folder = full.substr(0, end);
    // A file in a folder's place is found when the folder is opened.
    if (folder.size() > root && !CreateDirectoryW(folder.c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS)
      return FailFromLastError();
    if (end == std::wstring::npos) return 0;
  }
}

int OpenFolderPath(const std::string &path) {
  std::wstring full;
  if (!LongPathOf(path, &full)) return -1;
  // Without FILE_FLAG_OPEN_REPARSE_POINT a link at the end of the path is followed, unlike in
  // OpenFolderAt.
  HANDLE handle = CreateFileW(full.c_str(), kFolderAccess | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FailFromLastError();
  return FolderDescriptor(handle);
}

int OpenFolderAt(int folderFd, const std::string &name) {
  HANDLE root = HandleOfDescriptor(folderFd);
  std::wstring part;
  if (root == INVALID_HANDLE_VALUE || !PartName(name, &part)) return -1;
  HANDLE handle;
  // The reparse point itself is opened, not its target, so the link test below looks at the very
  // item whose handle is kept. Testing the name first would leave time for it to be swapped.
  NTSTATUS status = OpenRelative(
      root, part, kFolderAccess, FILE_OPEN,
      FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT, &handle);
  if (!NT_SUCCESS(status)) return FailFromStatus(status);
  if (IsLinkItem(handle)) {
    CloseHandle(handle);
    errno = ELOOP;
    return -1;
  }
  return FolderDescriptor(handle);
}

int MakeFolderAt(int folderFd, const std::string &name) {
  HANDLE root = HandleOfDescriptor(folderFd);
  std::wstring part;
  if (root == INVALID_HANDLE_VALUE || !PartName(name, &part)) return -1;
  // The folder gets the permissions that its parent hands down: Windows has no private mode.
  HANDLE handle;
  // FILE_CREATE fails when the name is taken, so success means that this call made the folder.
  NTSTATUS status = OpenRelative(root, part, FILE_LIST_DIRECTORY, FILE_CREATE,
                                 FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT, &handle);
  if (!NT_SUCCESS(status)) return FailFromStatus(status);
  CloseHandle(handle);
  return 0;
}

int DuplicateFolder(int folderFd) {
  HANDLE handle = HandleOfDescriptor(folderFd);
  HANDLE copy;
  if (handle == INVALID_HANDLE_VALUE) return -1;
  // The copy has a lifetime of its own: closing either descriptor leaves the other open.
  // DUPLICATE_SAME_ACCESS makes the access argument of 0 count for nothing.
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return FailFromLastError();
  return DescriptorOf(copy, _O_RDONLY);
}

int LookAt(int folderFd, const std::string &name, FileStatus *status) {
  HANDLE root = HandleOfDescriptor(folderFd);
  std::wstring part;
  if (root == INVALID_HANDLE_VALUE || !PartName(name, &part)) return -1;
  HANDLE handle;
  // Reading attributes is all that is asked for, so files, folders and links can all be looked at
  // without opening their content.
  NTSTATUS opened = OpenRelative(root, part, FILE_READ_ATTRIBUTES, FILE_OPEN,
                                 FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT, &handle);
  if (!NT_SUCCESS(opened)) return FailFromStatus(opened);
  int result = StatusOfHandle(handle, status);
  // The walk's rule: whatever stands for another name is never gone through.
  if (result == 0 && IsLinkItem(handle)) status->kind = FileKind::kLink;
  int error = errno;
  CloseHandle(handle);
  errno = error;
  return result;
}

// Gives the path as it is at the time of the call, or "" on failure; a folder renamed later makes
// it stale.
std::string PathInFolder(int folderFd, const std::string &name) {
  HANDLE handle = HandleOfDescriptor(folderFd);
  std::wstring folder;
  std::string utf8;
  if (handle == INVALID_HANDLE_VALUE || !FinalPathOf(handle, &folder) ||
      !Utf8FromWide(folder.c_str(), &utf8))
    return "";
  // A long path (\\?\) takes no '/' for a separator.
  return utf8 + "\\" + name;
}
