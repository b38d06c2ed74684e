#include "depak/engine/system/replacement_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "depak/engine/system/file_io.h"
#include "depak/engine/system/fresh_name.h"
#include "depak/engine/system/link_target.h"

namespace {

// Gives make a fresh name "PATH.new-XXXXXX" until it does not answer EEXIST.
int WithNewNameBeside(const std::string &path, const std::function<int(const std::string &)> &make,
                      std::string *name) {
  return WithFreshName(path + kReplacementInfix, 6, make, name);
}

std::string ProcPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

void SyncFolder(const std::string &folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // The new archive is in place by now; a folder that cannot be flushed does not undo that.
  (void)SyncFile(fd);
  close(fd);
}

int CreateBeside(const std::string &path, mode_t mode, ReplacementFile *file) {
  // Unnamed until the commit links it in, where the file system and /proc allow.
  file->fd = open(FolderOf(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (file->fd >= 0 && access(ProcPathOf(file->fd).c_str(), F_OK) == 0) {
    file->unnamed = true;
    return 0;
  }
  if (file->fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  if (file->fd >= 0) close(file->fd);
  file->fd = -1;
  return WithNewNameBeside(
      path,
      [&](const std::string &name) {
        file->fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        return file->fd >= 0 ? 0 : errno;
      },
      &file->name);
}

void KeepOwnerAndMode(const FileStatus &old, ReplacementFile *file) {
  if (old.owner != file->status.owner || old.group != file->status.group) {
    // Only root may give a file away; anyone may hand it to a group of their own.
    if (fchown(file->fd, static_cast<uid_t>(old.owner), static_cast<gid_t>(old.group)) != 0)
      (void)!fchown(file->fd, static_cast<uid_t>(-1), static_cast<gid_t>(old.group));
    StatusOfOpenFile(file->fd, &file->status);
  }
  file->keepsMode = true;
  file->finalMode = old.permissions & 0777;
  // The group's bits are for the old archive's group; another one gets none of them.
  if (file->status.group != old.group) file->finalMode &= ~static_cast<uint32_t>(070);
}

}  // namespace

int CheckReplaceable(const std::string &) { return 0; }

int CreateReplacementFile(const std::string &archivePath, const FileStatus *old,
                          ReplacementFile *file) {
  // An old archive may be private: the copy stays private until it has the old one's owner.
  int error = CreateBeside(archivePath, old ? 0600 : 0666, file);
  if (error != 0) return error;
  if (StatusOfOpenFile(file->fd, &file->status) != 0) return errno;
  if (old) KeepOwnerAndMode(*old, file);
  return 0;
}

int SetFinalAccess(ReplacementFile *file) {
  // A new archive keeps the mode that it was created with.
  return file->keepsMode ? fchmod(file->fd, static_cast<mode_t>(file->finalMode)) : 0;
}

int NameReplacementFile(const std::string &archivePath, ReplacementFile *file) {
  std::string procPath = ProcPathOf(file->fd);
  int error = WithNewNameBeside(
      archivePath,
      [&](const std::string &name) {
        return linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0
                   ? 0
                   : errno;
      },
      &file->name);
  if (error == 0) file->unnamed = false;
  return error;
}

int PutReplacementInPlace(const ReplacementFile &file, const std::string &archivePath) {
  if (rename(file.name.c_str(), archivePath.c_str()) != 0) return -1;
  SyncFolder(FolderOf(archivePath));
  return 0;
}

bool DropReplacementFile(ReplacementFile *file) {
  if (file->fd >= 0) close(file->fd);
  file->fd = -1;
  return !file->unnamed && !file->name.empty() && unlink(file->name.c_str()) == 0;
}
