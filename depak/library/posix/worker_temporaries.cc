#include "depak/library/posix/worker_temporaries.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The folder that holds the file at relative (from folder), opened without
// following a link at any step or leaving folder; -1 when it cannot be.
int OpenHoldingFolder(const char *folder, const char *relative) {
  int top = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) return -1;
  const char *slash = strrchr(relative, '/');
  if (!slash) return top;
  char *inner = strndup(relative, static_cast<size_t>(slash - relative));
  struct open_how how = {};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  int held = inner ? static_cast<int>(syscall(SYS_openat2, top, inner, &how, sizeof how)) : -1;
  free(inner);
  close(top);
  return held;
}

// Made (or, where the file system keeps no birth time, changed) after the
// command began.
bool MadeSince(const struct statx &status, const struct timespec &began) {
  struct statx_timestamp made =
      (status.stx_mask & STATX_BTIME) ? status.stx_btime : status.stx_ctime;
  return made.tv_sec > began.tv_sec ||
         (made.tv_sec == began.tv_sec && made.tv_nsec > static_cast<uint32_t>(began.tv_nsec));
}

// True when path was removed or is gone already.
bool RemoveIfOurs(const WorkerTemporaries *list, const char *path) {
  size_t folderLength = 0;
  const char *relative = BelowWritableFolder(&list->told, path, &folderLength);
  if (!relative) return false;
  const char *name = LastPartOf(&list->told, relative);
  if (!name) name = relative;
  if (!HasTemporaryForm(name)) return false;
  char *folder = strndup(path, folderLength);
  if (!folder) return false;
  // A file already gone (the worker removed it and died before it said so)
  // is nothing to tell of.
  int holding = OpenHoldingFolder(folder, relative);
  free(folder);
  if (holding < 0) return errno == ENOENT;
  struct statx status;
  if (statx(holding, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_UID | STATX_BTIME | STATX_CTIME,
            &status) != 0) {
    bool gone = errno == ENOENT;
    close(holding);
    return gone;
  }
  bool ours = (S_ISREG(status.stx_mode) || S_ISLNK(status.stx_mode)) &&
              status.stx_uid == geteuid() && MadeSince(status, list->began);
  // Removing a name never removes data that another name still holds.
  bool removed = ours && unlinkat(holding, name, 0) == 0;
  close(holding);
  return removed;
}

}  // namespace

void BeginTemporaries(WorkerTemporaries *list) {
  BeginTemporaryList(&list->told, kPosixPaths);
  // Files are stamped at the clock's coarse steps or finer, never later
  // than the precise time: a file older than the command is never taken as
  // newer, though one made within the same step may be taken as older.
  clock_gettime(CLOCK_REALTIME, &list->began);
}

void RemoveTemporaries(WorkerTemporaries *list, void (*told)(void *context, const char *path),
                       void *context) {
  const TemporaryList &paths = list->told;
  for (size_t i = 0; i < paths.count; ++i)
    if (!RemoveIfOurs(list, paths.paths[i]) && told) told(context, paths.paths[i]);
  DiscardTemporaries(list);
}

void DiscardTemporaries(WorkerTemporaries *list) { ClearTemporaries(&list->told); }
