/*
 * Walks a path depth first: the item's status is taken and handed to visit, then a folder's sorted
 * names are joined to both paths and walked in turn. A false from any level ends the loops above
 * it, so nothing later is visited. Unreadable paths are reported on the way out, while a stop by
 * visit adds no report here.
 */
#include "depak/engine/adding/disk_tree.h"

#include <errno.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "depak/engine/report/outcome.h"
#include "depak/engine/report/report.h"
#include "depak/engine/system/folder_names.h"
#include "depak/result_codes.h"

namespace {

bool CannotRead(const char *what, const std::string &path, int error, Report *report,
                Outcome *outcome) {
  // A name listed in its folder but deleted before its turn ends up here too, and stops the walk.
  bool missing = error == ENOENT;
  ReportFailure(report, outcome, kDepakCannotReadInput, missing ? "cannot find file" : what, path,
                missing ? "" : strerror(error));
  return false;
}

// The folder's names in byte order, read and closed before any of them is
// visited, so that only one folder is open at a time however deep the tree goes.
bool ReadSortedNames(const std::string &path, std::vector<std::string> *names, int *error) {
  if (!ReadFolderNames(path, names, error)) return false;
  std::sort(names->begin(), names->end());
  return true;
}

// Avoids a doubled or leading slash: "/" and "a" give "/a", "" and "a" give "a".
std::string Joined(const std::string &folder, const std::string &name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

bool WalkDiskTree(const std::string &diskPath, const std::string &entryName,
                  const DiskVisitor &visit, Report *report, Outcome *outcome,
                  const DiskVisitor &enters) {
  FileStatus info;
  if (StatusOfName(diskPath, &info) != 0)
    return CannotRead("cannot read file", diskPath, errno, report, outcome);
  if (!visit(DiskItem{diskPath, entryName, info})) return false;
  // The folder itself was already visited, so a refusal by enters skips only its contents and the
  // walk goes on.
  if (info.kind != FileKind::kFolder || (enters && !enters(DiskItem{diskPath, entryName, info})))
    return true;
  std::vector<std::string> names;
  int error = 0;
  if (!ReadSortedNames(diskPath, &names, &error))
    return CannotRead("cannot read folder", diskPath, error, report, outcome);
  for (const std::string &name : names)
    if (!WalkDiskTree(Joined(diskPath, name), Joined(entryName, name), visit, report, outcome,
                      enters))
      return false;
  return true;
}
