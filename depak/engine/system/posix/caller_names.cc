/*
 * Counts leading slashes as a name's root: "//a/b" gives 2, "a" gives 0.
 */
#include "depak/engine/system/caller_names.h"

void KeepCallerName(std::string *) {}

size_t NameRootLength(const std::string &name) {
  size_t length = 0;
  while (length < name.size() && name[length] == '/') ++length;
  return length;
}
