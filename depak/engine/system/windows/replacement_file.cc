#include "depak/engine/system/replacement_file.h"

#include <aclapi.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <string.h>
#include <windows.h>

#include "depak/engine/system/fresh_name.h"
#include "depak/engine/system/windows/handle_status.h"
#include "depak/engine/system/windows/long_path.h"
#include "depak/engine/system/windows/system_error.h"

namespace {

const size_t kRandomLetters = 6;
// How an update's new file is made, and what tells it from a user's file of a
// name like it afterwards (Wine keeps the hidden attribute, not the temporary one).
const DWORD kNewFileAttributes = FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN;
const DWORD kMarkOfUpdates = FILE_ATTRIBUTE_HIDDEN;
const wchar_t kFreshLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
// What the new archive keeps of the old one's attributes (the rest describe the file's storage).
const DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                              FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The old archive's access list, given to the new file when it is created, so
// that it is never open to more people than the old archive was.
struct OldSecurity {
  PSECURITY_DESCRIPTOR held = nullptr;
  SECURITY_DESCRIPTOR descriptor;
  SECURITY_ATTRIBUTES attributes;
  ~OldSecurity() {
    if (held) LocalFree(held);
  }
};

int ReadOldSecurity(const std::wstring &archive, OldSecurity *security) {
  PACL list = nullptr;
  DWORD error = GetNamedSecurityInfoW(archive.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, &list, nullptr, &security->held);
  if (error != ERROR_SUCCESS) return ErrnoFromSystemError(error);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!InitializeSecurityDescriptor(&security->descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&security->descriptor, TRUE, list, FALSE) ||
      !GetSecurityDescriptorControl(security->held, &control, &revision))
    return ErrnoFromSystemError(GetLastError());
  // A list that ignores the folder's inherited entries keeps ignoring them.
  if ((control & SE_DACL_PROTECTED) &&
      !SetSecurityDescriptorControl(&security->descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
    return ErrnoFromSystemError(GetLastError());
  security->attributes.nLength = sizeof security->attributes;
  security->attributes.lpSecurityDescriptor = &security->descriptor;
  security->attributes.bInheritHandle = FALSE;
  return 0;
}

bool IsFreshName(const wchar_t *letters) {
  size_t count = wcslen(letters);
  return count == kRandomLetters && wcsspn(letters, kFreshLetters) == count;
}

// The folder part of a long path, with its separator.
std::wstring FolderPart(const std::wstring &path) {
  size_t separator = path.rfind(L'\\');
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

// Run under the archive's lock, which every update holds: a hidden file with
// an update's name is what a killed update left. A name that someone
// holds open (an update's new file is shared with nobody) cannot be removed
// and stays.
void RemoveLeftovers(const std::wstring &archive) {
  std::wstring prefix = archive + L".new-";
  std::wstring folder = FolderPart(archive);
  size_t nameStart = prefix.size() - folder.size();
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW((prefix + L"*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    DWORD attributes = found.dwFileAttributes;
    if ((attributes & kMarkOfUpdates) &&
        !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
        wcslen(found.cFileName) > nameStart && IsFreshName(found.cFileName + nameStart))
      DeleteFileW((folder + found.cFileName).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

int CheckReplaceable(const std::string &archivePath) {
  std::wstring archive;
  if (!LongPathOf(archivePath, &archive)) return errno;
  DWORD attributes = GetFileAttributesW(archive.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) ? EACCES
                                                                                         : 0;
}

int CreateReplacementFile(const std::string &archivePath, const FileStatus *old,
                          ReplacementFile *file) {
  std::wstring archive;
  if (!LongPathOf(archivePath, &archive)) return errno;
  RemoveLeftovers(archive);
  OldSecurity security;
  DWORD oldAttributes = FILE_ATTRIBUTE_ARCHIVE;
  if (old) {
    int error = ReadOldSecurity(archive, &security);
    if (error != 0) return error;
    DWORD attributes = GetFileAttributesW(archive.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) oldAttributes = attributes & kKeptAttributes;
  }
  HANDLE handle = INVALID_HANDLE_VALUE;
  int error = WithFreshName(
      archivePath + kReplacementInfix, kRandomLetters,
      [&](const std::string &name) {
        handle = OpenByName(name, GENERIC_READ | GENERIC_WRITE | DELETE, 0, CREATE_NEW,
                            kNewFileAttributes, old ? &security.attributes : nullptr);
        return handle == INVALID_HANDLE_VALUE ? errno : 0;
      },
      &file->name);
  if (error != 0) return error;
  file->unnamed = false;
  file->keepsMode = true;
  file->finalMode = oldAttributes;
  if (StatusOfHandle(handle, &file->status) != 0) {
    error = errno;
    CloseHandle(handle);
    return error;
  }
  file->fd = DescriptorOf(handle, _O_RDWR);
  return file->fd < 0 ? errno : 0;
}

int SetFinalAccess(ReplacementFile *file) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(file->fd));
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  // Times left as they are (0); no longer hidden and temporary.
  FILE_BASIC_INFO basic = {};
  basic.FileAttributes = file->finalMode != 0 ? file->finalMode : FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic)
             ? 0
             : FailFromLastError();
}

int NameReplacementFile(const std::string &, ReplacementFile *file) {
  // Named from the start.
  file->unnamed = false;
  return 0;
}

int PutReplacementInPlace(const ReplacementFile &file, const std::string &archivePath) {
  std::wstring from, to;
  if (!LongPathOf(file.name, &from) || !LongPathOf(archivePath, &to)) return -1;
  // Made read-only while the update ran: kept, as Windows itself keeps it.
  DWORD attributes = GetFileAttributesW(to.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    errno = EACCES;
    return -1;
  }
  // Write-through: the move is on the disk when this returns, as a folder flush makes it on Linux.
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : FailFromLastError();
}

bool DropReplacementFile(ReplacementFile *file) {
  if (file->fd >= 0) _close(file->fd);
  file->fd = -1;
  std::wstring name;
  if (file->unnamed || file->name.empty() || !LongPathOf(file->name, &name)) return false;
  // It may have the old archive's read-only attribute by now, which DeleteFileW refuses.
  SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
  return DeleteFileW(name.c_str());
}
