/*
 * Makes, opens and inspects folders, mostly by one name relative to an open folder descriptor.
 * Working from a descriptor keeps a walk in the same folder even if its path is renamed meanwhile.
 * PathInFolder goes the other way and recovers a path from a descriptor.
 */
#include "depak/engine/system/folder_walk.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "depak/engine/system/posix/stat_status.h"

namespace {

// O_NOFOLLOW makes opening fail when the name is a symbolic link, so a walk does not leave its
// tree through one.
const int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Folders stay private while their contents are written.
const mode_t kFolderWhileExtracting = 0700;

}  // namespace

int MakeFolderPath(const std::string &path) {
  // The search starts at 1 to skip a leading slash: "/a/b/c" makes "/a" and "/a/b" here and
  // "/a/b/c" in the last call. Names that exist already are passed over.
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1))
    if (mkdir(path.substr(0, slash).c_str(), 0777) != 0 && errno != EEXIST) return -1;
  return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST ? 0 : -1;
}

int OpenFolderPath(const std::string &path) {
  return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int OpenFolderAt(int folderFd, const std::string &name) {
  return openat(folderFd, name.c_str(), kFolderFlags);
}

int MakeFolderAt(int folderFd, const std::string &name) {
  return mkdirat(folderFd, name.c_str(), kFolderWhileExtracting);
}

// The duplicate is closed independently of the original, but both share one read position.
int DuplicateFolder(int folderFd) { return fcntl(folderFd, F_DUPFD_CLOEXEC, 0); }

int LookAt(int folderFd, const std::string &name, FileStatus *status) {
  struct stat info;
  if (fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  StatusFromStat(info, status);
  return 0;
}

std::string PathInFolder(int folderFd, const std::string &name) {
  char link[32];
  char folder[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", folderFd);
  ssize_t length = readlink(link, folder, sizeof folder - 1);
  if (length <= 0) return "";
  // readlink writes no terminating NUL, so the string is built from the returned length.
  return std::string(folder, static_cast<size_t>(length)) + "/" + name;
}
