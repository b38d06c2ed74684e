/*
 * Reaches places below a destination folder by opening one part of a name at a time from an open
 * descriptor, stopping at symbolic links. Open must succeed first, since root_ is where the walks
 * start. OpenParent finds the folder for an entry and keeps the last one in cached_, MakeFolder
 * records what it makes in made_, SetLook adds the wanted mode and times, and Finish applies them
 * through the same walk.
 */
#include "depak/engine/extract_tree.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>

#include <vector>

namespace {

// O_NOFOLLOW guards only the last part of a path, which is why the walk opens each part by itself.
const int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Folders stay private while their contents are written.
const mode_t kFolderWhileExtracting = 0700;

bool MakeFolders(const std::string &folder) {
  // The search starts at 1 to pass over a leading slash: "/a/b" makes "/a" and then "/a/b". An
  // existing file also gives EEXIST; O_DIRECTORY in Open then refuses it.
  for (size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1))
    if (mkdir(folder.substr(0, slash).c_str(), 0777) != 0 && errno != EEXIST) return false;
  return mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

std::vector<std::string> PartsOf(const std::string &name) {
  std::vector<std::string> parts;
  for (size_t start = 0; start <= name.size();) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    // Empty parts are dropped, so "a//b/" gives "a" and "b".
    if (end > start) parts.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Why a part could not be opened as a folder without following a link.
WalkStatus ClassifyRefusal(int folderFd, const std::string &part, int error) {
  struct stat info;
  // A link or a file in the way shows up as one of these two errors, so only they need a second
  // look.
  if (error != ELOOP && error != ENOTDIR) return WalkStatus::kFailed;
  if (fstatat(folderFd, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return WalkStatus::kFailed;
  if (S_ISLNK(info.st_mode)) return WalkStatus::kThroughLink;
  if (!S_ISDIR(info.st_mode)) return WalkStatus::kNotFolder;
  // The part is a folder now, so it changed after the failed open; the caller gets the error of
  // that open.
  errno = error;
  return WalkStatus::kFailed;
}

// A copy of fd for the caller, so that the walk's own descriptors can change.
WalkStatus Handed(int fd, ScopedFd *folder) {
  folder->Reset(fcntl(fd, F_DUPFD_CLOEXEC, 0));
  return folder->get() >= 0 ? WalkStatus::kOpened : WalkStatus::kFailed;
}

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

mode_t ExtractedMode(mode_t archiveMode) {
  // Read once and kept, because umask can be read only by setting it, for the whole process. With
  // a umask of 022, 04775 becomes 0755.
  static const mode_t mask = CurrentUmask();
  return archiveMode & 0777 & ~mask;
}

bool ExtractTree::Open(const std::string &folder) {
  if (!folder.empty() && !MakeFolders(folder)) return false;
  // O_NOFOLLOW is left out here: the destination itself may be a link, and the rule starts below
  // it.
  root_.Reset(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return root_.get() >= 0;
}

WalkStatus ExtractTree::OpenParent(const std::string &name, bool make, ScopedFd *folder,
                                   std::string *last) {
  std::vector<std::string> parts = PartsOf(name);
  if (parts.empty()) {
    errno = EINVAL;
    return WalkStatus::kFailed;
  }
  *last = parts.back();
  parts.pop_back();
  if (parts.empty()) return Handed(root_.get(), folder);
  std::string parentName;
  for (const std::string &part : parts) parentName += (parentName.empty() ? "" : "/") + part;
  if (cached_.get() >= 0 && parentName == cachedName_) return Handed(cached_.get(), folder);
  // The cache stays empty until a walk reaches its end, so after a failed walk the old cachedName_
  // cannot match.
  cached_.Reset(-1);
  ScopedFd current(-1);
  std::string reached;
  for (const std::string &part : parts) {
    int from = current.get() >= 0 ? current.get() : root_.get();
    reached += (reached.empty() ? "" : "/") + part;
    int next = openat(from, part.c_str(), kFolderFlags);
    if (next < 0 && errno == ENOENT) {
      if (!make) return WalkStatus::kMissing;
      // Another process may make it first; then it is simply there.
      if (!MakeFolder(from, part, reached) && errno != EEXIST) return WalkStatus::kFailed;
      // The same flags apply after making, since another process may have put a link or a file
      // there.
      next = openat(from, part.c_str(), kFolderFlags);
    }
    if (next < 0) return ClassifyRefusal(from, part, errno);
    current.Reset(next);
  }
  cachedName_ = parentName;
  cached_.Reset(current.Release());
  return Handed(cached_.get(), folder);
}

bool ExtractTree::MakeFolder(int folderFd, const std::string &last, const std::string &name) {
  if (mkdirat(folderFd, last.c_str(), kFolderWhileExtracting) != 0) return false;
  made_.emplace(name, MadeFolder{false, {}});
  return true;
}

bool ExtractTree::MadeHere(const std::string &name) const { return made_.count(name) != 0; }

void ExtractTree::SetLook(const std::string &name, const FolderLook &look) {
  auto made = made_.find(name);
  // A folder that was there before has no record and so keeps its own mode and times.
  if (made == made_.end()) return;
  made->second.hasLook = true;
  made->second.look = look;
}

bool ExtractTree::Finish() {
  bool finished = true;
  // A name sorts after the folders above it, so backwards is deepest first.
  for (auto made = made_.rbegin(); made != made_.rend(); ++made) {
    ScopedFd parent;
    std::string last;
    // Parents must come after their contents: a final mode such as 0600 on a parent would deny
    // this walk the search permission it needs.
    if (OpenParent(made->first, false, &parent, &last) != WalkStatus::kOpened) {
      finished = false;
      continue;
    }
    ScopedFd folder(openat(parent.get(), last.c_str(), kFolderFlags));
    const MadeFolder &look = made->second;
    // A folder without an entry gets 0777 less the umask, and its times are left alone.
    mode_t mode = ExtractedMode(look.hasLook ? look.look.mode : 0777);
    bool changed = folder.get() >= 0 && fchmod(folder.get(), mode) == 0 &&
                   (!look.hasLook || futimens(folder.get(), look.look.times) == 0);
    if (!changed) finished = false;
  }
  return finished;
}
