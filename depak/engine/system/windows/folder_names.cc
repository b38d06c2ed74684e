/*
 * Lists one folder's names as UTF-8 by searching for '*' under the long form of its path. Names
 * are appended to what the vector already holds, and after a failure those found so far stay in
 * it.
 */
#include "depak/engine/system/folder_names.h"

#include <errno.h>
#include <string.h>
#include <windows.h>

#include "depak/engine/system/windows/long_path.h"
#include "depak/engine/system/windows/system_error.h"
#include "depak/engine/system/windows/wide_text.h"

namespace {

bool IsDotOrDotDot(const wchar_t *name) {
  return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0;
}

}  // namespace

bool ReadFolderNames(const std::string &path, std::vector<std::string> *names, int *error) {
  std::wstring pattern;
  if (!LongPathOf(path, &pattern)) {
    *error = errno;
    return false;
  }
  if (pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  // The names only: what each is, is asked of the item itself, without following links.
  HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    *error = ErrnoFromSystemError(GetLastError());
    return false;
  }
  *error = 0;
  do {
    if (IsDotOrDotDot(found.cFileName)) continue;
    std::string name;
    if (!Utf8FromWide(found.cFileName, &name)) {
      *error = errno;
      break;
    }
    names->push_back(name);
  } while (FindNextFileW(search, &found));
  // FindNextFileW returns false both at the end and on a failure; the last error tells them apart.
  // It is asked before FindClose, which could change it.
  if (*error == 0 && GetLastError() != ERROR_NO_MORE_FILES)
    *error = ErrnoFromSystemError(GetLastError());
  FindClose(search);
  return *error == 0;
}
