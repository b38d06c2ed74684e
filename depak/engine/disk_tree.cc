/*
 * Visits a disk item and, for a folder, everything below it, depth first: a folder comes before
 * its contents, and the names in it are sorted so that the order does not depend on readdir. The
 * disk path and the entry name grow side by side through the recursion. A failed read or a false
 * from the visitor ends the whole walk.
 */
#include "depak/engine/disk_tree.h"

#include <dirent.h>
#include <errno.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "depak/engine/outcome.h"
#include "depak/engine/report.h"
#include "depak/result_codes.h"

namespace {

bool CannotRead(const char *what, const std::string &path, int error, Report *report,
                Outcome *outcome) {
  bool missing = error == ENOENT;
  ReportFailure(report, outcome, kDepakCannotReadInput, missing ? "cannot find file" : what, path,
                missing ? "" : strerror(error));
  return false;
}

// The folder's names, read and closed before any of them is visited, so that
// only one folder is open at a time however deep the tree goes.
bool ReadFolderNames(const std::string &path, std::vector<std::string> *names, int *error) {
  DIR *folder = opendir(path.c_str());
  if (!folder) {
    *error = errno;
    return false;
  }
  // readdir returns null both at the end and on failure, and only errno tells them apart.
  errno = 0;
  while (struct dirent *item = readdir(folder)) {
    if (strcmp(item->d_name, ".") != 0 && strcmp(item->d_name, "..") != 0)
      names->push_back(item->d_name);
  }
  *error = errno;
  // The error is saved by now, since closedir may change errno.
  closedir(folder);
  std::sort(names->begin(), names->end());
  return *error == 0;
}

std::string Joined(const std::string &folder, const std::string &name) {
  // No slash is added after nothing or after a slash: "" and "a" give "a", "/" and "a" give "/a".
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

bool WalkDiskTree(const std::string &diskPath, const std::string &entryName,
                  const DiskVisitor &visit, Report *report, Outcome *outcome) {
  struct stat info;
  // lstat looks at a symbolic link itself, so a link is visited but never entered.
  if (lstat(diskPath.c_str(), &info) != 0)
    return CannotRead("cannot read file", diskPath, errno, report, outcome);
  if (!visit(DiskItem{diskPath, entryName, info})) return false;
  if (!S_ISDIR(info.st_mode)) return true;
  std::vector<std::string> names;
  int error = 0;
  if (!ReadFolderNames(diskPath, &names, &error))
    return CannotRead("cannot read folder", diskPath, error, report, outcome);
  for (const std::string &name : names)
    if (!WalkDiskTree(Joined(diskPath, name), Joined(entryName, name), visit, report, outcome))
      return false;
  return true;
}
