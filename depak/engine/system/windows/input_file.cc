#include "depak/engine/system/input_file.h"

#include <errno.h>
#include <fcntl.h>
#include <windows.h>

#include "depak/engine/system/windows/handle_status.h"

int OpenInputFile(const std::string &path, InputUse use, FileStatus *status) {
  bool archive = use == InputUse::kArchive || use == InputUse::kArchiveTarget;
  bool followsLinks = use == InputUse::kArchive || use == InputUse::kListFile;
  // The archive may be read by others and renamed over by its update, but not written while read.
  DWORD share = FILE_SHARE_READ | FILE_SHARE_DELETE | (archive ? 0 : FILE_SHARE_WRITE);
  // A folder opens too (and is then refused by its kind); a link is opened as itself.
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followsLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE handle = OpenByName(path, GENERIC_READ, share, OPEN_EXISTING, flags);
  // Every instance of the pipe is taken: it is no file, and is not waited for.
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY) errno = ENXIO;
  return DescriptorWithStatus(handle, !followsLinks, _O_RDONLY, status);
}

// An archive open for reading is shared with no writer here, so it is rewritten.
int OpenArchiveToAppend(const std::string &, FileStatus *) {
  errno = ENOTSUP;
  return -1;
}
