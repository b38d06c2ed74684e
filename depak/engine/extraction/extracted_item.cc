#include "depak/engine/extraction/extracted_item.h"

#include <errno.h>

#include "depak/engine/report/temporary_notice.h"
#include "depak/engine/system/file_io.h"
#include "depak/engine/system/fresh_name.h"
#include "depak/engine/system/item_placement.h"

namespace {

const char kTemporaryPrefix[] = ".depak-";
const size_t kTemporaryLetters = 10;

int Answer(int result) { return result == 0 ? 0 : errno; }

}  // namespace

ExtractedItem::~ExtractedItem() {
  if (temporary_.empty()) return;
  int error = errno;
  fd_.Close();
  if (RemoveAt(folderFd_, temporary_) == 0) Announce(false);
  errno = error;
}

// The temporary's path, by its folder's own path as the system knows it, for
// whoever must remove it should this process die. Its end is announced by
// the same path, which the listener knows, even if a folder moved meanwhile.
void ExtractedItem::Announce(bool created) {
  if (!created) {
    if (!announced_.empty()) TemporaryEnded(announced_);
    announced_.clear();
    return;
  }
  if (!TemporariesWatched()) return;
  announced_ = PathInFolder(folderFd_, temporary_);
  if (!announced_.empty()) TemporaryCreated(announced_);
}

bool ExtractedItem::Named(int error) {
  if (error != 0) {
    errno = error;
    return false;
  }
  Announce(true);
  return true;
}

bool ExtractedItem::MakeFile() {
  return Named(WithFreshName(
      kTemporaryPrefix, kTemporaryLetters,
      [&](const std::string &name) {
        fd_.Reset(CreateFileAt(folderFd_, name));
        return fd_.get() >= 0 ? 0 : errno;
      },
      &temporary_));
}

bool ExtractedItem::MakeSymlink(const char *target, LinkKind kind, const ItemTimes &times) {
  return Named(WithFreshName(
      kTemporaryPrefix, kTemporaryLetters,
      [&](const std::string &name) {
        return Answer(MakeSymlinkAt(folderFd_, name, target, kind, times));
      },
      &temporary_));
}

bool ExtractedItem::MakeHardLink(int targetFolderFd, const std::string &targetName) {
  return Named(WithFreshName(
      kTemporaryPrefix, kTemporaryLetters,
      [&](const std::string &name) {
        return Answer(MakeHardLinkAt(targetFolderFd, targetName, folderFd_, name));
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

bool ExtractedItem::FinishFile(int64_t size, unsigned mode, const ItemTimes &times, bool flush) {
  // A sparse file's last hole is no data block: only the size makes it.
  if (size > end_ && ResizeFile(fd_.get(), size) != 0) return false;
  return SetFileLook(fd_.get(), mode, times) == 0 && (!flush || SyncFile(fd_.get()) == 0) &&
         fd_.Close();
}

PlaceResult ExtractedItem::Place(const std::string &name, bool replace) {
  if (LookAt(folderFd_, temporary_, &placed_) != 0) return PlaceResult::kFailed;
  if (MoveAt(folderFd_, temporary_, name, replace) != 0)
    return errno == EEXIST ? PlaceResult::kExists : PlaceResult::kFailed;
  // A rename onto another link of the same file does nothing and leaves
  // the temporary name; it must not stay behind.
  if (replace) RemoveAt(folderFd_, temporary_);
  Announce(false);
  temporary_.clear();
  return PlaceResult::kPlaced;
}
