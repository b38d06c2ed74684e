/*
 * Fills a FileStatus from an open descriptor, from a name itself or from what a name leads to. The
 * three queries share StatusFromStat, and when the system call fails they return -1 with its errno
 * and leave *status untouched.
 */
#include "depak/engine/system/file_status.h"

#include <sys/stat.h>

#include "depak/engine/system/posix/stat_status.h"

namespace {

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kFolder;
  if (S_ISLNK(mode)) return FileKind::kLink;
  return FileKind::kOther;
}

FileTime TimeOf(const struct timespec &time) {
  FileTime result;
  result.seconds = time.tv_sec;
  result.nanoseconds = time.tv_nsec;
  return result;
}

}  // namespace

void StatusFromStat(const struct stat &info, FileStatus *status) {
  status->kind = KindOf(info.st_mode);
  // Drops the file type but keeps the set-ID and sticky bits: 0100644 becomes 0644.
  status->permissions = info.st_mode & 07777;
  status->size = static_cast<uint64_t>(info.st_size);
  status->device = info.st_dev;
  status->index = info.st_ino;
  status->links = info.st_nlink;
  status->owner = info.st_uid;
  status->group = info.st_gid;
  status->specialDevice = info.st_rdev;
  status->accessed = TimeOf(info.st_atim);
  status->modified = TimeOf(info.st_mtim);
  status->changed = TimeOf(info.st_ctim);
  // st_blocks counts units of 512 bytes: 8 blocks hold 4096 bytes, so a size of 1048576 suggests
  // holes, while 5000 bytes in 16 blocks do not.
  status->mayHaveHoles = static_cast<uint64_t>(info.st_blocks) * 512 < status->size;
}

bool SameFile(const FileStatus &a, const FileStatus &b) {
  // An inode number is unique only within its file system, so the device must match too.
  return a.device == b.device && a.index == b.index;
}

int StatusOfOpenFile(int fd, FileStatus *status) {
  struct stat info;
  if (fstat(fd, &info) != 0) return -1;
  StatusFromStat(info, status);
  return 0;
}

int StatusOfName(const std::string &path, FileStatus *status) {
  struct stat info;
  // lstat describes a link itself, so kLink can result; stat in StatusOfTarget follows it and
  // fails when the target is missing.
  if (lstat(path.c_str(), &info) != 0) return -1;
  StatusFromStat(info, status);
  return 0;
}

int StatusOfTarget(const std::string &path, FileStatus *status) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return -1;
  StatusFromStat(info, status);
  return 0;
}
