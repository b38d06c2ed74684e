// Walking the files and folders named to be added.
#pragma once

#include <functional>
#include <string>

#include "depak/engine/system/file_status.h"

class Outcome;
class Report;

struct DiskItem {
  const std::string &diskPath;
  const std::string &entryName;  // empty for a folder named as "." or "/"
  const FileStatus &info;        // of the item itself: links are not followed
};

// False to stop the walk.
using DiskVisitor = std::function<bool(const DiskItem &item)>;

// Visits diskPath and, when it is a folder that enters accepts (every
// folder, when enters is empty), everything under it, each folder's names in
// byte order, named entryName/NAME. False when visit stopped the walk or a
// path cannot be read (reported, given to outcome).
bool WalkDiskTree(const std::string &diskPath, const std::string &entryName,
                  const DiskVisitor &visit, Report *report, Outcome *outcome,
                  const DiskVisitor &enters = nullptr);
