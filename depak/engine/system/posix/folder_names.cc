/*
 * Lists a folder's entries, unsorted and without "." and "..", appending to what names already
 * holds.
 */
#include "depak/engine/system/folder_names.h"

#include <dirent.h>
#include <errno.h>
#include <string.h>

bool ReadFolderNames(const std::string &path, std::vector<std::string> *names, int *error) {
  DIR *folder = opendir(path.c_str());
  if (!folder) {
    *error = errno;
    return false;
  }
  // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
  // them apart.
  errno = 0;
  while (struct dirent *item = readdir(folder)) {
    if (strcmp(item->d_name, ".") != 0 && strcmp(item->d_name, "..") != 0)
      names->push_back(item->d_name);
  }
  *error = errno;
  // The error is stored first because closedir may change errno.
  closedir(folder);
  return *error == 0;
}
