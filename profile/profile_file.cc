#include "profile/profile_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "profile/profile_text.h"
#include "profile/profile_write_step.h"

namespace {

// A settings file holds a few lines; anything far larger is not one to load.
const size_t kMaxProfileBytes = 8u << 20;
// As many links as the kernel itself follows before giving up.
const int kMaxLinkHops = 40;
const int kMaxTemporaryNameTries = 100;

bool Fits(int formatted, size_t size) {
  return formatted >= 0 && static_cast<size_t>(formatted) < size;
}

bool IsPlainName(const char *fileName) {
  return fileName[0] != '\0' && strcmp(fileName, ".") != 0 && strcmp(fileName, "..") != 0 &&
         strchr(fileName, '/') == nullptr;
}

const char *HomeFolder() {
  const char *home = getenv("HOME");
  if (home != nullptr && home[0] != '\0') return home;
  const struct passwd *user = getpwuid(getuid());
  if (user == nullptr || user->pw_dir == nullptr || user->pw_dir[0] == '\0') return nullptr;
  return user->pw_dir;
}

// The folder part of path: "." for a bare name, "/" for a name in the root.
bool FolderOf(const char *path, char *folder, size_t folderSize) {
  const char *slash = strrchr(path, '/');
  if (slash == nullptr) return Fits(snprintf(folder, folderSize, "."), folderSize);
  if (slash == path) return Fits(snprintf(folder, folderSize, "/"), folderSize);
  return Fits(snprintf(folder, folderSize, "%.*s", static_cast<int>(slash - path), path),
              folderSize);
}

bool IsFolder(const char *path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// mkdir -p of the folder that holds path.
bool MakeFolderOf(const char *path) {
  char folder[PATH_MAX];
  if (!FolderOf(path, folder, sizeof folder)) return false;
  if (IsFolder(folder)) return true;
  for (char *cut = folder + 1;; ++cut) {
    if (*cut != '/' && *cut != '\0') continue;
    char kept = *cut;
    *cut = '\0';
    bool made = mkdir(folder, 0700) == 0 || errno == EEXIST || IsFolder(folder);
    *cut = kept;
    if (!made) return false;
    if (kept == '\0') return true;
  }
}

// The file that path finally names, following a chain of symbolic links; a
// missing file is its own target, to be created.
bool ResolveLinks(const char *path, char *target, size_t targetSize) {
  if (!Fits(snprintf(target, targetSize, "%s", path), targetSize)) return false;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    char link[PATH_MAX];
    ssize_t length = readlink(target, link, sizeof link);
    if (length < 0) return errno == EINVAL || errno == ENOENT;
    if (static_cast<size_t>(length) == sizeof link) return false;
    link[length] = '\0';
    if (link[0] == '/') {
      if (!Fits(snprintf(target, targetSize, "%s", link), targetSize)) return false;
      continue;
    }
    char folder[PATH_MAX];
    if (!FolderOf(target, folder, sizeof folder) ||
        !Fits(snprintf(target, targetSize, "%s/%s", folder, link), targetSize))
      return false;
  }
  return false;
}

int OpenProfile(const char *path, int access) {
  // Non-blocking, so that a FIFO in the file's place cannot hang the program.
  return open(path, access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

// The whole content of a regular file, in a block that the caller frees.
bool LoadProfile(int fd, char **content, size_t *length, struct stat *info) {
  if (fstat(fd, info) != 0 || !S_ISREG(info->st_mode) ||
      static_cast<unsigned long long>(info->st_size) > kMaxProfileBytes)
    return false;
  size_t capacity = static_cast<size_t>(info->st_size);
  char *bytes = static_cast<char *>(malloc(capacity + 1));
  if (bytes == nullptr) return false;
  size_t filled = 0;
  while (filled < capacity) {
    ssize_t got = read(fd, bytes + filled, capacity - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      free(bytes);
      return false;
    }
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  *content = bytes;
  *length = filled;
  return true;
}

// An exclusive lock on the lock file beside target, waiting for its turn;
// the lock is held until the descriptor is closed. -1 when none can be had.
int LockProfile(const char *target) {
  char lockPath[PATH_MAX];
  if (!Fits(snprintf(lockPath, sizeof lockPath, "%s.lock", target), sizeof lockPath)) return -1;
  // Read access suffices for flock, so a shared folder's lock serves every user who may read it.
  int fd = open(lockPath, O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return -1;
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(fd);
      return -1;
    }
  }
  return fd;
}

// A new file beside target with a name that no other file has.
int CreateTemporary(const char *target, mode_t mode, char *tempPath, size_t tempPathSize) {
  static unsigned serial;
  for (int attempt = 0; attempt < kMaxTemporaryNameTries; ++attempt) {
    int formatted = snprintf(tempPath, tempPathSize, "%s.new-%ld-%u", target,
                             static_cast<long>(getpid()), serial++);
    if (!Fits(formatted, tempPathSize)) return -1;
    int fd = open(tempPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool KeepOwnerAndMode(int fd, const struct stat *old) {
  // Only root can give a file away; anyone else keeps the file as their own.
  if (old->st_uid != geteuid() || old->st_gid != getegid())
    (void)!fchown(fd, old->st_uid, old->st_gid);
  return fchmod(fd, old->st_mode & 07777) == 0;
}

bool WriteAll(int fd, const char *bytes, size_t length) {
  while (length > 0) {
    ssize_t put = write(fd, bytes, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    length -= static_cast<size_t>(put);
  }
  return true;
}

void SyncFolderOf(const char *path) {
  char folder[PATH_MAX];
  if (!FolderOf(path, folder, sizeof folder)) return;
  int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // The new file is in place by now; a folder that cannot be flushed does not undo that.
  (void)fsync(fd);
  close(fd);
}

// Reports step to the test seam; true, so that a step can stand in a chain of conditions.
bool Reached(ProfileWriteStep step) {
  ProfileWriteStepReached(step);
  return true;
}

// Writes content with edit applied to a new file and renames it over target.
// old is the target's status, or null when there is no target yet.
bool ReplaceProfile(const char *target, const char *content, size_t length, const ProfileEdit *edit,
                    const struct stat *old) {
  size_t newLength = ProfileEditedLength(length, edit);
  char *newContent = static_cast<char *>(malloc(newLength));
  if (newContent == nullptr) return false;
  ProfileApplyEdit(content, length, edit, newContent);

  char tempPath[PATH_MAX];
  // An existing file may be private: its new bytes stay private until its own mode is set.
  int fd = CreateTemporary(target, old != nullptr ? 0600 : 0666, tempPath, sizeof tempPath);
  bool replaced = fd >= 0;
  if (replaced) {
    replaced = Reached(kProfileNewFileCreated) && (old == nullptr || KeepOwnerAndMode(fd, old)) &&
               WriteAll(fd, newContent, newLength) && Reached(kProfileNewFileWritten) &&
               fsync(fd) == 0 && Reached(kProfileNewFileFlushed);
    replaced = close(fd) == 0 && replaced && Reached(kProfileNewFileClosed);
    replaced = replaced && rename(tempPath, target) == 0 && Reached(kProfileNewFileRenamed);
    if (replaced) {
      SyncFolderOf(target);
      ProfileWriteStepReached(kProfileFolderFlushed);
    } else {
      unlink(tempPath);
    }
  }
  free(newContent);
  return replaced;
}

// The read-modify-write of target, with the lock held.
bool RewriteLocked(const char *target, const char *section, const char *key, const char *value) {
  char *content = nullptr;
  size_t length = 0;
  struct stat old;
  // Opening for writing is how a read-only file refuses the change, even though the
  // rename that replaces it would only need the folder to be writable.
  int fd = OpenProfile(target, O_RDWR);
  bool exists = fd >= 0;
  if (!exists && errno != ENOENT) return false;
  if (exists) {
    bool loaded = LoadProfile(fd, &content, &length, &old);
    close(fd);
    if (!loaded) return false;
  }
  ProfileEdit edit;
  ProfileEditPlan plan =
      ProfilePlanEdit(content != nullptr ? content : "", length, section, key, value, &edit);
  bool stored = plan == kProfileEditNotNeeded ||
                (plan == kProfileEditMade &&
                 ReplaceProfile(target, content, length, &edit, exists ? &old : nullptr));
  free(content);
  return stored;
}

// The whole profile at path, for reading; false when it cannot be read.
bool LoadProfileAt(const char *path, char **content, size_t *length) {
  int fd = OpenProfile(path, O_RDONLY);
  if (fd < 0) return false;
  struct stat info;
  bool loaded = LoadProfile(fd, content, length, &info);
  close(fd);
  return loaded;
}

}  // namespace

bool ProfilePathFor(const char *fileName, char *path, size_t pathSize) {
  if (!IsPlainName(fileName)) return false;
  const char *config = getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/')
    return Fits(snprintf(path, pathSize, "%s/%s", config, fileName), pathSize);
  const char *home = HomeFolder();
  return home != nullptr &&
         Fits(snprintf(path, pathSize, "%s/.config/%s", home, fileName), pathSize);
}

uint16_t ProfileReadInt(const char *path, const char *section, const char *key,
                        int16_t defaultValue) {
  char *content = nullptr;
  size_t length = 0;
  if (!LoadProfileAt(path, &content, &length)) return static_cast<uint16_t>(defaultValue);
  uint16_t value = ProfileIntFromContent(content, length, section, key, defaultValue);
  free(content);
  return value;
}

bool ProfileReadString(const char *path, const char *section, const char *key, char *text,
                       size_t textSize) {
  if (textSize == 0) return false;
  text[0] = '\0';
  char *content = nullptr;
  size_t length = 0;
  if (!LoadProfileAt(path, &content, &length)) return false;
  ProfileSlice value;
  bool found = ProfileFindValue(content, length, section, key, &value);
  if (found) {
    size_t kept = value.length < textSize - 1 ? value.length : textSize - 1;
    memcpy(text, value.bytes, kept);
    text[kept] = '\0';
  }
  free(content);
  return found;
}

bool ProfileWriteString(const char *path, const char *section, const char *key, const char *value) {
  char target[PATH_MAX];
  if (!MakeFolderOf(path) || !ResolveLinks(path, target, sizeof target)) return false;
  int lock = LockProfile(target);
  if (lock < 0) return false;
  bool stored = RewriteLocked(target, section, key, value);
  close(lock);
  return stored;
}

uint16_t NamedProfileReadInt(const char *fileName, const char *section, const char *key,
                             int16_t defaultValue) {
  char path[PATH_MAX];
  if (!ProfilePathFor(fileName, path, sizeof path)) return static_cast<uint16_t>(defaultValue);
  return ProfileReadInt(path, section, key, defaultValue);
}

bool NamedProfileReadString(const char *fileName, const char *section, const char *key,
                            char *text, size_t textSize) {
  char path[PATH_MAX];
  if (textSize > 0) text[0] = '\0';
  return ProfilePathFor(fileName, path, sizeof path) &&
         ProfileReadString(path, section, key, text, textSize);
}

bool NamedProfileWriteString(const char *fileName, const char *section, const char *key,
                             const char *value) {
  char path[PATH_MAX];
  return ProfilePathFor(fileName, path, sizeof path) &&
         ProfileWriteString(path, section, key, value);
}
