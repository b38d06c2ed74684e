// The destination of an extraction, reached only through folder descriptors:
// every name is walked one part at a time from the destination's own folder,
// never through a symbolic link, so no name of any length can lead outside
// it, and no check depends on the system's limit on the length of a path.
//
// Folders that the extraction makes are made private (0700, where the system
// has modes) and get their final mode and times only when the extraction
// ends, once their contents are in place: the mode and times of the
// archive's folder entry, wherever that entry came, or the usual mode for a
// folder that had none.
#pragma once

#include <map>
#include <string>

#include "depak/engine/system/scoped_fd.h"
#include "depak/engine/system/item_look.h"

enum class WalkStatus {
  kOpened,
  kThroughLink,  // a part on the way is a symbolic link
  kNotFolder,    // a part on the way is a file
  kMissing,      // a part on the way does not exist (only when not making folders)
  kFailed,       // the system refused; errno tells why
};

// The mode and times that a folder entry asks for.
struct FolderLook {
  unsigned mode;
  ItemTimes times;
};

class ExtractTree {
 public:
  // Opens folder (empty: the current one), making it and the folders above
  // it when missing. False with errno set when that fails.
  bool Open(const std::string &folder);

  // Opens the folder that holds the last part of name (a relative name of
  // parts separated by '/'), making missing folders on the way when make is
  // true. On kOpened, folder holds that folder, the caller's to keep, and
  // *last is the last part.
  WalkStatus OpenParent(const std::string &name, bool make, ScopedFd *folder, std::string *last);

  // Makes the folder last in folderFd (reached as name), private until the
  // end. False with errno set when that fails.
  bool MakeFolder(int folderFd, const std::string &last, const std::string &name);

  // True for a folder that this extraction made.
  bool MadeHere(const std::string &name) const;

  // The look that the folder at name, made by this extraction, gets at the end.
  void SetLook(const std::string &name, const FolderLook &look);

  // Gives every folder made here its final mode and times, deepest first.
  // False when one could not be reached or changed.
  bool Finish();

 private:
  struct MadeFolder {
    bool hasLook;
    FolderLook look;
  };

  ScopedFd root_;
  // The folder that the last walk ended in, which the next entry is likely to share.
  std::string cachedName_;
  ScopedFd cached_;
  std::map<std::string, MadeFolder> made_;
};

// The mode that an extracted item gets from the archive's mode: permission
// bits only (no set-user-ID, set-group-ID or sticky bit), less the umask.
unsigned ExtractedMode(unsigned archiveMode);
