/*
 * Walks entry names from the destination's descriptor, one part at a time, with the system's calls
 * left to folder_walk.h. Open comes first, as it sets root_. OpenParent then serves the entries,
 * making missing folders when asked and caching the last parent, while made_ gathers the folders
 * made and the looks they are to get. Finish belongs after the contents are written, since a final
 * mode may forbid writing.
 */
#include "depak/engine/extraction/extract_tree.h"

#include <errno.h>

#include <vector>

#include "depak/engine/system/folder_walk.h"

namespace {

std::vector<std::string> PartsOf(const std::string &name) {
  std::vector<std::string> parts;
  // An empty name, or one of slashes only, yields no parts, which OpenParent answers with EINVAL.
  for (size_t start = 0; start <= name.size();) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (end > start) parts.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Why a part could not be opened as a folder without following a link.
WalkStatus ClassifyRefusal(int folderFd, const std::string &part, int error) {
  FileStatus status;
  // Any other error, such as a denied permission, says nothing about links and is a plain failure.
  if (error != ELOOP && error != ENOTDIR) return WalkStatus::kFailed;
  if (LookAt(folderFd, part, &status) != 0) return WalkStatus::kFailed;
  if (status.kind == FileKind::kLink) return WalkStatus::kThroughLink;
  if (status.kind != FileKind::kFolder) return WalkStatus::kNotFolder;
  errno = error;
  return WalkStatus::kFailed;
}

// A copy of fd for the caller, so that the walk's own descriptors can change.
WalkStatus Handed(int fd, ScopedFd *folder) {
  folder->Reset(DuplicateFolder(fd));
  return folder->get() >= 0 ? WalkStatus::kOpened : WalkStatus::kFailed;
}

}  // namespace

// The 0777 drops the set-ID and sticky bits: 02775 with a mask of 022 becomes 0755.
unsigned ExtractedMode(unsigned archiveMode) { return archiveMode & 0777 & ~CreationMask(); }

bool ExtractTree::Open(const std::string &folder) {
  if (!folder.empty() && MakeFolderPath(folder) != 0) return false;
  root_.Reset(OpenFolderPath(folder.empty() ? "." : folder));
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
  // A name of one part lies in the destination itself; the cache is neither used nor changed.
  if (parts.empty()) return Handed(root_.get(), folder);
  std::string parentName;
  // Joined again from the parts, so that "a//b/x" and "a/b/y" share the cached parent "a/b".
  for (const std::string &part : parts) parentName += (parentName.empty() ? "" : "/") + part;
  if (cached_.get() >= 0 && parentName == cachedName_) return Handed(cached_.get(), folder);
  // Emptied before the walk, so that only a walk that gets to its end fills it again.
  cached_.Reset(-1);
  ScopedFd current(-1);
  std::string reached;
  for (const std::string &part : parts) {
    int from = current.get() >= 0 ? current.get() : root_.get();
    reached += (reached.empty() ? "" : "/") + part;
    int next = OpenFolderAt(from, part);
    if (next < 0 && errno == ENOENT) {
      if (!make) return WalkStatus::kMissing;
      // Another process may make it first; then it is simply there.
      if (!MakeFolder(from, part, reached) && errno != EEXIST) return WalkStatus::kFailed;
      next = OpenFolderAt(from, part);
    }
    if (next < 0) return ClassifyRefusal(from, part, errno);
    current.Reset(next);
  }
  cachedName_ = parentName;
  cached_.Reset(current.Release());
  return Handed(cached_.get(), folder);
}

bool ExtractTree::MakeFolder(int folderFd, const std::string &last, const std::string &name) {
  if (MakeFolderAt(folderFd, last) != 0) return false;
  // Recorded only after the folder was really made here, so one that another process made first
  // gets no record from this call.
  made_.emplace(name, MadeFolder{false, {}});
  return true;
}

bool ExtractTree::MadeHere(const std::string &name) const { return made_.count(name) != 0; }

void ExtractTree::SetLook(const std::string &name, const FolderLook &look) {
  auto made = made_.find(name);
  if (made == made_.end()) return;
  made->second.hasLook = true;
  // A later entry for the same folder replaces the look of an earlier one.
  made->second.look = look;
}

bool ExtractTree::Finish() {
  bool finished = true;
  // A name sorts after the folders above it, so backwards is deepest first.
  for (auto made = made_.rbegin(); made != made_.rend(); ++made) {
    ScopedFd parent;
    std::string last;
    // With make false, a folder that has gone is not made again; it counts as a failure and the
    // others still get their looks.
    if (OpenParent(made->first, false, &parent, &last) != WalkStatus::kOpened) {
      finished = false;
      continue;
    }
    const MadeFolder &look = made->second;
    unsigned mode = ExtractedMode(look.hasLook ? look.look.mode : 0777);
    // Null times mean that the folder had no entry; its mode is still set, since it was private
    // until now.
    if (SetFolderLookAt(parent.get(), last, mode, look.hasLook ? &look.look.times : nullptr) != 0)
      finished = false;
  }
  return finished;
}
