/*
 * Answers two questions about a path: PathExists looks at the name itself, so a dangling link
 * exists, while IsFolderPath follows links.
 */
#include "depak/engine/system/path_look.h"

#include <errno.h>
#include <sys/stat.h>

bool PathExists(const std::string &path, int *error) {
  struct stat info;
  if (lstat(path.c_str(), &info) == 0) return true;
  *error = errno;
  return false;
}

bool IsFolderPath(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
