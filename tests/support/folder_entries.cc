/*
 * Lists a folder's names in sorted order and, from that list, reads each entry into a map;
 * failures become text in the result, where a comparison shows them.
 */
#include "tests/support/folder_entries.h"

#include <dirent.h>

#include <algorithm>

#include "tests/support/temp_dir.h"

std::vector<std::string> FolderEntries(const std::string &folder) {
  std::vector<std::string> names;
  DIR *dir = opendir(folder.c_str());
  // The message stands as the sole name, so an unlistable folder can't pass for an empty one.
  if (dir == nullptr) return {"(cannot list " + folder + ")"};
  while (const struct dirent *entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::string> FolderContents(const std::string &folder) {
  std::map<std::string, std::string> contents;
  for (const std::string &name : FolderEntries(folder)) {
    std::string content;
    contents[name] = ReadFile(folder + "/" + name, &content) ? content : "(unreadable)";
  }
  return contents;
}
