/*
 * Builds a throwaway folder tree, takes snapshots of it without the destination, and takes whole
 * trees apart. TheSandbox comes first, since WriteArchive and ReadSandbox work on the paths it
 * sets up; two snapshots taken around an extraction can then be compared entry by entry. A failed
 * step in building or reading aborts through FuzzRequire, while RemoveTree reports failure by its
 * result.
 */
#include "fuzz/fuzz_sandbox.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "fuzz/fuzz_check.h"

namespace {

const char kSentinelContent[] = "the sandbox's sentinel: never to be changed\n";

std::string ReadWhole(const std::string &path) {
  // O_NOFOLLOW makes the open fail when the path itself is a link, so content from elsewhere is
  // not read as the file's own.
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  FuzzRequire(fd >= 0, "a file of the sandbox can be opened");
  std::string bytes;
  char block[4096];
  ssize_t got;
  while ((got = read(fd, block, sizeof block)) > 0) bytes.append(block, static_cast<size_t>(got));
  FuzzRequire(got == 0, "a file of the sandbox can be read");
  close(fd);
  return bytes;
}

void WriteWhole(const std::string &path, const void *data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  FuzzRequire(fd >= 0, "a file of the sandbox can be created");
  const char *bytes = static_cast<const char *>(data);
  // One write may take fewer bytes than offered: with 10 left and 4 taken, the next round offers
  // the other 6.
  while (size > 0) {
    ssize_t put = write(fd, bytes, size);
    FuzzRequire(put > 0, "a file of the sandbox can be written");
    bytes += put;
    size -= static_cast<size_t>(put);
  }
  FuzzRequire(close(fd) == 0, "a file of the sandbox can be closed");
}

SandboxEntry EntryAt(const std::string &path, const struct stat &info) {
  // A folder keeps only its mode, because its link count, size and times can change when the
  // destination is made or removed inside it, which would look like a change outside the
  // destination.
  SandboxEntry entry = {info.st_mode, 0, 0, 0, std::string()};
  if (S_ISREG(info.st_mode)) {
    entry.links = info.st_nlink;
    entry.size = info.st_size;
    entry.changedNs = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
    entry.content = ReadWhole(path);
  } else if (S_ISLNK(info.st_mode)) {
    // readlink adds no terminating NUL, so the target's text ends at the returned length.
    std::vector<char> target(static_cast<size_t>(info.st_size) + 1);
    ssize_t length = readlink(path.c_str(), target.data(), target.size());
    FuzzRequire(length >= 0, "a link in the sandbox can be read");
    entry.content.assign(target.data(), static_cast<size_t>(length));
  }
  return entry;
}

void ReadFolder(const Sandbox &sandbox, const std::string &relative, SandboxState *state) {
  std::string folder = sandbox.root + relative;
  DIR *listing = opendir(folder.c_str());
  FuzzRequire(listing != nullptr, "a folder of the sandbox can be listed");
  // The names are gathered and the listing closed before descending, so that nested folders do not
  // each hold a descriptor open.
  std::vector<std::string> names;
  while (struct dirent *item = readdir(listing)) {
    std::string name = item->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(listing);
  for (const std::string &name : names) {
    std::string path = folder + "/" + name;
    if (path == sandbox.destination) continue;
    struct stat info;
    // lstat describes a link itself, so a link to a folder is recorded by its target and not
    // descended into.
    FuzzRequire(lstat(path.c_str(), &info) == 0, "an entry of the sandbox can be examined");
    (*state)[relative + "/" + name] = EntryAt(path, info);
    if (S_ISDIR(info.st_mode)) ReadFolder(sandbox, relative + "/" + name, state);
  }
}

// Some file systems leave the type in a listing as DT_UNKNOWN, and only then is the entry
// examined; one that cannot be examined counts as not special.
bool IsSpecial(int fd, const struct dirent *item) {
  struct stat info;
  if (item->d_type != DT_UNKNOWN)
    return item->d_type != DT_REG && item->d_type != DT_DIR && item->d_type != DT_LNK;
  return fstatat(fd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode) &&
         !S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode);
}

// Removes what fd's folder holds, noting in *special an entry that is not a
// file, a folder or a link; a sub-folder that is not empty yet is opened
// into *child instead, to be removable first.
bool EmptyFolder(int fd, int *child, bool *special) {
  *child = -1;
  fchmod(fd, 0700);  // entries can only be removed from a writable folder
  // closedir also closes the descriptor it was given, so it gets a duplicate and fd stays open for
  // the caller.
  DIR *listing = fdopendir(dup(fd));
  if (!listing) return false;
  rewinddir(listing);  // the duplicate shares fd's position, which may be at the end
  bool removable = true;
  while (struct dirent *item = readdir(listing)) {
    const char *name = item->d_name;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
    *special = *special || IsSpecial(fd, item);
    // Files and links go here. A folder fails with EISDIR and is tried as an empty one next; any
    // other error ends the removal.
    if (unlinkat(fd, name, 0) == 0) continue;
    if (errno != EISDIR) {
      removable = false;
      break;
    }
    if (unlinkat(fd, name, AT_REMOVEDIR) == 0) continue;
    // The owner needs read and search permission on the sub-folder before it can be opened and
    // emptied.
    fchmodat(fd, name, 0700, 0);
    *child = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    removable = *child >= 0;
    // The sub-folder is still in place; once the caller has emptied it and climbed back, a new
    // call lists this folder again and removes it.
    break;
  }
  closedir(listing);
  return removable;
}

void RemoveSandbox() { RemoveTree(TheSandbox().root); }

}  // namespace

bool SandboxEntry::operator==(const SandboxEntry &other) const {
  return mode == other.mode && links == other.links && size == other.size &&
         changedNs == other.changedNs && content == other.content;
}

const Sandbox &TheSandbox() {
  static Sandbox sandbox;
  if (!sandbox.root.empty()) return sandbox;
  const char *temporary = getenv("TMPDIR");
  std::string pattern =
      std::string(temporary && *temporary ? temporary : "/tmp") + "/ovak-archive-fuzz-XXXXXX";
  FuzzRequire(mkdtemp(&pattern[0]) != nullptr, "the sandbox folder can be made");
  FuzzRequire(pattern[0] == '/' && pattern.find('\'') == std::string::npos,
              "the sandbox has an absolute path that single quotes can carry");
  sandbox.root = pattern;
  sandbox.archive = pattern + "/archive";
  // Two levels down, so that a name climbing one to three folders out of the
  // destination still lands in the sandbox, where it shows.
  std::string level = pattern + "/level1";
  FuzzRequire(mkdir(level.c_str(), 0755) == 0, "the sandbox's first level can be made");
  level += "/level2";
  FuzzRequire(mkdir(level.c_str(), 0755) == 0, "the sandbox's second level can be made");
  WriteWhole(level + "/sentinel", kSentinelContent, sizeof kSentinelContent - 1);
  sandbox.destination = level + "/dest";
  // Registered after the static sandbox was constructed, so the handler runs before its destructor
  // and can still read root.
  atexit(RemoveSandbox);
  return sandbox;
}

void WriteArchive(const Sandbox &sandbox, const unsigned char *data, size_t size) {
  WriteWhole(sandbox.archive, data, size);
}

SandboxState ReadSandbox(const Sandbox &sandbox) {
  SandboxState state;
  ReadFolder(sandbox, "", &state);
  return state;
}

bool RemoveTree(const std::string &path, bool *special) {
  bool ignored = false;
  if (!special) special = &ignored;
  *special = false;
  struct stat top;
  // A path that does not exist counts as removed; any other failure to examine it does not.
  if (lstat(path.c_str(), &top) != 0) return errno == ENOENT;
  *special = !S_ISREG(top.st_mode) && !S_ISDIR(top.st_mode) && !S_ISLNK(top.st_mode);
  if (!S_ISDIR(top.st_mode)) return unlink(path.c_str()) == 0;
  // One folder open at a time, climbing back through "..", so that a tree
  // deeper than the limit of open files or of a path's length goes too.
  int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  bool removed = folder >= 0;
  while (removed) {
    int child;
    removed = EmptyFolder(folder, &child, special);
    if (!removed) break;
    if (child >= 0) {
      close(folder);
      folder = child;
      continue;
    }
    struct stat here;
    removed = fstat(folder, &here) == 0;
    // Device and inode tell when the climb is back at the top. For top/a/b the walk opens a, then
    // b, climbs to a and removes b, climbs to top and removes a, then stops here with top empty.
    if (!removed || (here.st_dev == top.st_dev && here.st_ino == top.st_ino)) break;
    int parent = openat(folder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(folder);
    folder = parent;
    removed = folder >= 0;
  }
  if (folder >= 0) close(folder);
  // The top folder is removed by its path, since the loop only removes entries inside an open
  // folder.
  return removed && rmdir(path.c_str()) == 0;
}
