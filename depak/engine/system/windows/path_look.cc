/*
 * Answers questions about a path from the attributes of its long form, without opening it. A link
 * is not followed, so one that leads nowhere still exists.
 */
#include "depak/engine/system/path_look.h"

#include <errno.h>
#include <windows.h>

#include "depak/engine/system/windows/long_path.h"
#include "depak/engine/system/windows/system_error.h"

namespace {

DWORD AttributesOf(const std::string &path) {
  std::wstring full;
  if (!LongPathOf(path, &full)) return INVALID_FILE_ATTRIBUTES;
  DWORD attributes = GetFileAttributesW(full.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) FailFromLastError();
  return attributes;
}

}  // namespace

bool PathExists(const std::string &path, int *error) {
  // False need not mean missing: a refused access or a name that cannot be converted also ends
  // here, and *error tells them apart.
  if (AttributesOf(path) != INVALID_FILE_ATTRIBUTES) return true;
  *error = errno;
  return false;
}

bool IsFolderPath(const std::string &path) {
  DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
