#include "depak/engine/extracted_item.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <unistd.h>

#include "depak/engine/fresh_name.h"
#include "depak/engine/system/file_io.h"
#include "depak/engine/temporary_notice.h"

namespace {

const char kTemporaryPrefix[] = ".depak-";
const size_t kTemporaryLetters = 10;

int Answer(int result) { return result == 0 ? 0 : errno; }

}  // namespace

ExtractedItem::~ExtractedItem() {
  if (temporary_.empty()) return;
  int error = errno;
  fd_.Close();
  if (unlinkat(folderFd_, temporary_.c_str(), 0) == 0) Announce(false);
  errno = error;
}

// The folder's own path, as the system knows it, for whoever must remove the
// temporary should this process die.
void ExtractedItem::Announce(bool created) const {
  if (!TemporariesWatched()) return;
  char link[32];
  char folder[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", folderFd_);
  ssize_t length = readlink(link, folder, sizeof folder - 1);
  if (length <= 0) return;
  std::string path = std::string(folder, static_cast<size_t>(length)) + "/" + temporary_;
  if (created)
    TemporaryCreated(path);
  else
    TemporaryEnded(path);
}

bool ExtractedItem::Named(int error) {
  if (error != 0) {
    errno = error;
    return false;
  }
  Announce(true);
  return true;
}

bool ExtractedItem::CreateFile() {
  return Named(WithFreshName(
      kTemporaryPrefix, kTemporaryLetters,
      [&](const std::string &name) {
        fd_.Reset(openat(folderFd_, name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        return fd_.get() >= 0 ? 0 : errno;
      },
      &temporary_));
}

bool ExtractedItem::CreateSymlink(const char *target, const struct timespec times[2]) {
  return Named(WithFreshName(
             kTemporaryPrefix, kTemporaryLetters,
             [&](const std::string &name) {
               return Answer(symlinkat(target, folderFd_, name.c_str()));
             },
             &temporary_)) &&
         utimensat(folderFd_, temporary_.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool ExtractedItem::CreateHardLink(int targetFolderFd, const std::string &targetName) {
  // Without AT_SYMLINK_FOLLOW a link is never followed to its target.
  return Named(WithFreshName(
      kTemporaryPrefix, kTemporaryLetters,
      [&](const std::string &name) {
        return Answer(linkat(targetFolderFd, targetName.c_str(), folderFd_, name.c_str(), 0));
      },
      &temporary_));
}

bool ExtractedItem::WriteAt(const void *data, size_t size, int64_t offset) {
  const char *bytes = static_cast<const char *>(data);
  while (size > 0) {
    ssize_t written = WriteFileAt(fd_.get(), bytes, size, offset);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    bytes += written;
    size -= static_cast<size_t>(written);
    offset += written;
  }
  if (offset > end_) end_ = offset;
  return true;
}

bool ExtractedItem::FinishFile(int64_t size, mode_t mode, const struct timespec times[2],
                               bool flush) {
  // A sparse file's last hole is no data block: only the size makes it.
  if (size > end_ && ResizeFile(fd_.get(), size) != 0) return false;
  return fchmod(fd_.get(), mode) == 0 && futimens(fd_.get(), times) == 0 &&
         (!flush || SyncFile(fd_.get()) == 0) && fd_.Close();
}

PlaceResult ExtractedItem::Place(const std::string &name, bool replace) {
  if (fstatat(folderFd_, temporary_.c_str(), &info_, AT_SYMLINK_NOFOLLOW) != 0)
    return PlaceResult::kFailed;
  int result =
      replace ? renameat(folderFd_, temporary_.c_str(), folderFd_, name.c_str())
              : renameat2(folderFd_, temporary_.c_str(), folderFd_, name.c_str(), RENAME_NOREPLACE);
  if (result != 0 && !replace && errno == EINVAL) {
    // A file system without the no-replace rename: a new link is refused
    // just the same when the name exists.
    result = linkat(folderFd_, temporary_.c_str(), folderFd_, name.c_str(), 0);
    if (result == 0) unlinkat(folderFd_, temporary_.c_str(), 0);
  }
  if (result == 0) {
    // A rename onto another link of the same file does nothing and leaves
    // the temporary name; it must not stay behind.
    if (replace) unlinkat(folderFd_, temporary_.c_str(), 0);
    Announce(false);
    temporary_.clear();
    return PlaceResult::kPlaced;
  }
  return errno == EEXIST ? PlaceResult::kExists : PlaceResult::kFailed;
}
