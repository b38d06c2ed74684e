#include "depak/engine/extract_guard.h"

#include <sys/stat.h>

#include "depak/engine/entry_name.h"

namespace {

bool ClimbsOut(const std::string &name) { return IsAbsoluteName(name) || HasDotDotComponent(name); }

// True when a folder on the way to name is a symbolic link; the walk stops
// at the first part that does not exist yet, as nothing below it can.
bool PassesThroughLink(const std::string &name) {
  for (size_t slash = name.find('/'); slash != std::string::npos;
       slash = name.find('/', slash + 1)) {
    struct stat info;
    if (lstat(name.substr(0, slash).c_str(), &info) != 0) return false;
    if (S_ISLNK(info.st_mode)) return true;
  }
  return false;
}

bool IsLink(const std::string &name) {
  struct stat info;
  return lstat(name.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

const char *NameRefusal(const std::string &name, const char *hardlink) {
#ifdef DEPAK_TEST_BUILD
  // The test build shows what the worker's confinement holds without these.
  (void)name;
  (void)hardlink;
  return nullptr;
#endif
  if (IsAbsoluteName(name)) return "refused absolute path";
  if (HasDotDotComponent(name)) return "refused path with ..";
  if (hardlink && ClimbsOut(CleanEntryName(hardlink))) return "refused hard link to outside";
  return nullptr;
}

const char *DiskRefusal(const std::string &diskName, const std::string *diskHardlink) {
  if (PassesThroughLink(diskName)) return "refused path through a symbolic link";
  if (diskHardlink && (PassesThroughLink(*diskHardlink) || IsLink(*diskHardlink)))
    return "refused hard link to outside";
  return nullptr;
}
