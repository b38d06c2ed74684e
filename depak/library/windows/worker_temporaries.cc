#include "depak/library/windows/worker_temporaries.h"

#include <aclapi.h>
#include <stdlib.h>
#include <string.h>

namespace {

const char kFileInfix[] = ".depak-";
const size_t kFileLetters = 10;
const char kArchiveInfix[] = ".new-";
const size_t kArchiveLetters = 6;
const char kFreshLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
// Times of a file system may be this coarse (FAT keeps two seconds).
const ULONGLONG kTimeSlack = 2 * 10000000ULL;

bool EndsInFreshLetters(const char *text, size_t count) {
  return strlen(text) == count && strspn(text, kFreshLetters) == count;
}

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

// Removes path when every rule holds, through the one handle that was checked.
bool RemoveIfOurs(const char *path, const FILETIME &begun) {
  const char *slash = strrchr(path, '\\');
  const char *forward = strrchr(path, '/');
  if (forward && (!slash || forward > slash)) slash = forward;
  if (!slash || !HasTemporaryForm(slash + 1)) return false;
  wchar_t *wide = WideOf(path);
  if (!wide) return false;
  HANDLE file = CreateFileW(wide, DELETE | FILE_READ_ATTRIBUTES | READ_CONTROL,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  free(wide);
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

bool HasTemporaryForm(const char *name) {
  if (strncmp(name, kFileInfix, sizeof kFileInfix - 1) == 0)
    return EndsInFreshLetters(name + sizeof kFileInfix - 1, kFileLetters);
  const char *infix = strstr(name, kArchiveInfix);
  while (infix && strstr(infix + 1, kArchiveInfix)) infix = strstr(infix + 1, kArchiveInfix);
  return infix && infix > name &&
         EndsInFreshLetters(infix + sizeof kArchiveInfix - 1, kArchiveLetters);
}

void RemoveTemporaries(TemporaryList *list, const FILETIME &begun,
                       void (*leftAlone)(void *context, const char *path), void *context) {
  for (size_t i = 0; i < list->count; ++i)
    if (!RemoveIfOurs(list->paths[i], begun)) leftAlone(context, list->paths[i]);
  ClearTemporaries(list);
}
