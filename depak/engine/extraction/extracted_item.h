// One item of an extraction, made under a temporary name (".depak-" and ten
// random letters) in the folder where it belongs and moved to its own name
// only when it is whole, so a name never holds a part of a file: a failure,
// a full disk or an interruption leaves the old file, or nothing.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "depak/engine/system/folder_walk.h"
#include "depak/engine/system/item_look.h"
#include "depak/engine/system/item_placement.h"
#include "depak/engine/system/scoped_fd.h"

enum class PlaceResult { kPlaced, kExists, kFailed };

class ExtractedItem {
 public:
  // folderFd: the folder the item belongs in; it must outlive the item.
  explicit ExtractedItem(int folderFd) : folderFd_(folderFd) {}
  ~ExtractedItem();  // removes the temporary unless it was placed
  ExtractedItem(const ExtractedItem &) = delete;
  ExtractedItem &operator=(const ExtractedItem &) = delete;

  // Each makes the temporary; false with errno set when that fails. (Not
  // Create...: windows.h, which archive_entry.h brings there, makes those macros.)
  bool MakeFile();  // an empty regular file, readable by no one else (0600) where modes exist
  bool MakeSymlink(const char *target, LinkKind kind, const ItemTimes &times);
  bool MakeHardLink(int targetFolderFd, const std::string &targetName);

  // For a file: data at offset; false with errno set.
  bool WriteAt(const void *data, size_t size, int64_t offset);
  // Completes a file: its size (holes at the end included), mode and times;
  // flushed to the disk first when flush is true. False with errno set.
  bool FinishFile(int64_t size, unsigned mode, const ItemTimes &times, bool flush);

  // Moves the item to name in its folder. Without replace, an existing name
  // is never replaced, by the system's own check (kExists); with replace it
  // is, in one step. False with errno set on kFailed.
  PlaceResult Place(const std::string &name, bool replace);

  // The placed item's status, which tells it from other files (valid after kPlaced).
  const FileStatus &placed() const { return placed_; }

 private:
  // After making the temporary: true, and announced, when error is 0; else
  // false with errno set to it.
  bool Named(int error);
  void Announce(bool created);

  int folderFd_;
  std::string temporary_;
  std::string announced_;  // the temporary's path as announced
  ScopedFd fd_;
  int64_t end_ = 0;  // the end of the data written so far
  FileStatus placed_;
};
