#include "depak/library/windows/worker_temporaries.h"

#include <aclapi.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Times of a file system may be this coarse (FAT keeps two seconds).
const ULONGLONG kTimeSlack = 2 * 10000000ULL;

wchar_t *WideOf(const char *utf8) {
  int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
  wchar_t *wide = units > 0 ? static_cast<wchar_t *>(malloc(units * sizeof(wchar_t))) : nullptr;
  if (wide && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, wide, units) != units) {
    free(wide);
    return nullptr;
  }
  return wide;
}

bool OwnedByThisUser(HANDLE file) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  bool same = false;
  HANDLE token;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    union {
      TOKEN_USER user;
      char room[256];
    } info;
    DWORD size = 0;
    same = GetTokenInformation(token, TokenUser, &info, sizeof info, &size) &&
           EqualSid(owner, info.user.User.Sid);
    CloseHandle(token);
  }
  LocalFree(descriptor);
  return same;
}

ULONGLONG Ticks(const FILETIME &time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// A folder opened at path (UTF-8, its first length bytes), held so that it
// can be neither renamed nor removed while the handle is open; null when it
// cannot be, or when it is not a folder or, unless throughLink, is a link
// or a junction.
HANDLE HoldFolder(const char *path, size_t length, bool throughLink) {
  char *copy = static_cast<char *>(malloc(length + 1));
  if (!copy) return nullptr;
  memcpy(copy, path, length);
  copy[length] = '\0';
  wchar_t *wide = WideOf(copy);
  free(copy);
  if (!wide) return nullptr;
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (throughLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE folder = CreateFileW(wide, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, flags, nullptr);
  free(wide);
  if (folder == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(folder, &info) ||
      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (!throughLink && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))) {
    CloseHandle(folder);
    return nullptr;
  }
  return folder;
}

// The folders from the writable one down to the one that holds the file at
// path (relative being its rest below the writable one, of folderLength
// bytes), each held; false, with none held, when one of them is no plain
// folder. The writable folder itself is the worker's word from before it
// read anything, and may be reached through links of the user's.
bool HoldFoldersDown(const char *path, size_t folderLength, const char *relative, HANDLE **held,
                     size_t *count) {
  size_t parts = 1;
  for (const char *at = relative; *at; ++at) parts += *at == '\\' || *at == '/';
  *held = static_cast<HANDLE *>(calloc(parts, sizeof(HANDLE)));
  *count = 0;
  if (!*held) return false;
  size_t end = folderLength;
  while (true) {
    HANDLE folder = HoldFolder(path, end, end == folderLength);
    if (!folder) break;
    (*held)[(*count)++] = folder;
    const char *next = path + end + 1;
    if (end == folderLength) next = relative;
    const char *separator = strpbrk(next, "\\/");
    if (!separator) return true;
    end = static_cast<size_t>(separator - path);
  }
  for (size_t i = 0; i < *count; ++i) CloseHandle((*held)[i]);
  free(*held);
  *held = nullptr;
  *count = 0;
  return false;
}

// Removes path when every rule holds, through the one handle that was checked.
bool RemoveIfOurs(const TemporaryList *list, const char *path, const FILETIME &begun) {
  size_t folderLength = 0;
  const char *relative = BelowWritableFolder(list, path, &folderLength);
  const char *name = relative ? LastPartOf(list, relative) : nullptr;
  if (relative && !name) name = relative;
  if (!name || !HasTemporaryForm(name)) return false;
  HANDLE *folders = nullptr;
  size_t folderCount = 0;
  if (!HoldFoldersDown(path, folderLength, relative, &folders, &folderCount)) return false;
  wchar_t *wide = WideOf(path);
  HANDLE file = wide ? CreateFileW(wide, DELETE | FILE_READ_ATTRIBUTES | READ_CONTROL,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr)
                     : INVALID_HANDLE_VALUE;
  free(wide);
  for (size_t i = 0; i < folderCount; ++i) CloseHandle(folders[i]);
  free(folders);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool ours =
      GetFileInformationByHandle(file, &info) &&
      !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
      info.nNumberOfLinks == 1 && Ticks(info.ftCreationTime) + kTimeSlack >= Ticks(begun) &&
      OwnedByThisUser(file);
  FILE_DISPOSITION_INFO gone = {TRUE};
  // A read-only temporary (an update's copy of a read-only archive) must lose that first.
  FILE_BASIC_INFO basic = {};
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  bool removed = ours &&
                 (!(info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ||
                  SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic)) &&
                 SetFileInformationByHandle(file, FileDispositionInfo, &gone, sizeof gone);
  CloseHandle(file);
  return removed;
}

}  // namespace

void RemoveTemporaries(TemporaryList *list, const FILETIME &begun,
                       void (*leftAlone)(void *context, const char *path), void *context) {
  for (size_t i = 0; i < list->count; ++i)
    if (!RemoveIfOurs(list, list->paths[i], begun)) leftAlone(context, list->paths[i]);
  ClearTemporaries(list);
}
