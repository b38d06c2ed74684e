#include "depak/engine/system/item_placement.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "depak/engine/system/posix/item_times.h"

int CreateFileAt(int folderFd, const std::string &name) {
  // O_EXCL guarantees that the file is new, and 0600 keeps it to its owner until a final mode is
  // set.
  return openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

int MakeSymlinkAt(int folderFd, const std::string &name, const char *target,
                  const ItemTimes &times) {
  struct timespec posixTimes[2];
  PosixTimes(times, posixTimes);
  if (symlinkat(target, folderFd, name.c_str()) != 0) return -1;
  if (utimensat(folderFd, name.c_str(), posixTimes, AT_SYMLINK_NOFOLLOW) == 0) return 0;
  // The confined worker may not set times by path (its filter refuses it,
  // and no call sets a link's times by descriptor): the link keeps the time
  // of its making.
  if (errno == EPERM) return 0;
  int error = errno;
  unlinkat(folderFd, name.c_str(), 0);
  errno = error;
  return -1;
}

int MakeHardLinkAt(int targetFolderFd, const std::string &targetName, int folderFd,
                   const std::string &name) {
  // Without AT_SYMLINK_FOLLOW a link is never followed to its target.
  return linkat(targetFolderFd, targetName.c_str(), folderFd, name.c_str(), 0);
}

// Without AT_REMOVEDIR this removes files and links, but not folders.
int RemoveAt(int folderFd, const std::string &name) { return unlinkat(folderFd, name.c_str(), 0); }

int MoveAt(int folderFd, const std::string &from, const std::string &to, bool replace) {
  if (replace) return renameat(folderFd, from.c_str(), folderFd, to.c_str());
  if (renameat2(folderFd, from.c_str(), folderFd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only EINVAL leads to the fallback; EEXIST, for a name that is taken, goes back to the caller.
  if (errno != EINVAL) return -1;
  // A file system without the no-replace rename: a new link is refused just
  // the same when the name exists.
  if (linkat(folderFd, from.c_str(), folderFd, to.c_str(), 0) != 0) return -1;
  unlinkat(folderFd, from.c_str(), 0);
  return 0;
}
